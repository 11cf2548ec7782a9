/*
 * Checks DraftPolicy's pure list functions and Draft's title and JSON form, without any store.
 * Saving covers unchanged text, changed text, a stale id and a full list; the file also covers
 * stamping a new version after the one it replaces, pruning, removing, trimming, and the stored
 * form's round trip. The helpers derive each draft's id, body and times from its position, so
 * expected lists can be written by index.
 */
#include "DraftPolicy.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QDateTime at(qint64 seconds)
{
    // Whole seconds after one fixed base instant in UTC, so at(i) is earlier than at(j) whenever i
    // < j.
    return QDateTime::fromSecsSinceEpoch(1'800'000'000 + seconds, Qt::UTC);
}

QUuid uuid(int n)
{
    // n is zero-padded to 12 decimal digits in the last group, e.g. uuid(7) ends in 000000000007,
    // as checked in storedFormRoundTrips.
    return QUuid(u"00000000-0000-4000-8000-%1"_s.arg(n, 12, 10, QChar(u'0')));
}

QList<Draft> drafts(int count)
{
    QList<Draft> list;
    // Draft i (counting from 0) gets id uuid(i+1), body "body i+1", and both times at(i), so each
    // later draft is newer.
    for (int i = 0; i < count; ++i)
        list.append({uuid(i + 1), u"body %1"_s.arg(i + 1), at(i), at(i)});
    return list;
}

} // namespace

class TestDraftPolicy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void title_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("title");

        QTest::newRow("leading blank lines and padding")
            << u"\n\n  Hello world  \nsecond line"_s << u"Hello world"_s;
        QTest::newRow("empty") << QString() << u"Untitled draft"_s;
        QTest::newRow("only line feeds") << u"\n\n\n"_s << u"Untitled draft"_s;
        // A blank first line gives an empty title, not the placeholder used for an empty or
        // all-line-feed body.
        QTest::newRow("first line only spaces") << u"   \nnext"_s << QString();
        // Only a line feed splits lines, so the CR in the middle stays in the title.
        QTest::newRow("CR LF is no separator") << u"one\r\ntwo\nthree"_s << u"one\r\ntwo"_s;
        // The title keeps at most 72 characters.
        QTest::newRow("100 characters keep 72") << QString(100, u'a') << QString(72, u'a');
        // A family emoji (four people joined by zero-width joiners) is one character.
        const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"_s;
        // Counting is by whole clusters: 80 copies cut to 72 whole copies, never part of one.
        QTest::newRow("emoji count once") << family.repeated(80) << family.repeated(72);
        // Each styled letter takes two UTF-16 units but still counts as one, so 73 cut to 72.
        QTest::newRow("styled letters count once")
            << u"\U0001D5D5"_s.repeated(73) << u"\U0001D5D5"_s.repeated(72);
        // A carriage return at the end of the first line is trimmed, although one inside the line
        // is kept.
        QTest::newRow("trailing CR trimmed") << u"line\r"_s << u"line"_s;
    }
    void title()
    {
        QFETCH(QString, body);
        QFETCH(QString, title);
        QCOMPARE((Draft{uuid(1), body, at(0), at(0)}.title()), title);
    }

    void savingUnchangedTextChangesNothing()
    {
        const auto list = drafts(3);
        // The same text in another normalisation form is the same text.
        auto composed = list;
        composed[1].body = u"caf\u00e9"_s;
        // The stored body is composed and the new text decomposed. save returns the list
        // unchanged, keeps the editing id, and reports no changed draft.
        const auto result = DraftPolicy::save(composed, uuid(2), u"cafe\u0301"_s, at(100));
        QCOMPARE(result, (DraftPolicy::SaveResult{composed, uuid(2), std::nullopt}));
    }

    void savingChangedTextUpdatesInPlace()
    {
        const auto list = drafts(5);
        const auto result = DraftPolicy::save(list, uuid(3), u"new text"_s, at(100));
        QCOMPARE(result.drafts.size(), 5);
        // The edited draft keeps its index (2) and its createdAt of at(2). Only updatedAt moves,
        // to the save time at(100).
        const Draft expected{uuid(3), u"new text"_s, at(2), at(100)};
        QCOMPARE(result.drafts.at(2), expected);
        QCOMPARE(result.changedDraft, expected);
        QCOMPARE(result.editingDraftID, uuid(3));
        QCOMPARE(result.drafts.at(0), list.at(0));
    }

    // A new version is always stamped after the one it replaces: with a clock elsewhere ahead
    // (a draft stamped in this machine's future), "now" would make the edit the older copy,
    // which the server keeps out in favour of the version the user just changed.
    void stampAfter_data()
    {
        QTest::addColumn<QDateTime>("previous");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("stamp");

        // Each row fits one rule: the later of now and previous's whole second plus one second,
        // never past the latest storable time. Example: previous at(3600) and now at(10) give
        // at(3601).
        QTest::newRow("the usual case: now") << at(5) << at(10) << at(10);
        QTest::newRow("a version stamped an hour ahead") << at(3600) << at(10) << at(3601);
        QTest::newRow("within the same second") << at(10) << at(10).addMSecs(300) << at(11);
        // previous at(10)+900ms has whole second at(10), so the stamp is at(11), even though now
        // is already past at(10).
        QTest::newRow("a fraction of a second counts as the whole one")
            << at(10).addMSecs(900) << at(10).addMSecs(100) << at(11);
        const QDateTime latest(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
        // At the latest storable time, the stamp stays equal to previous instead of going past it.
        QTest::newRow("never past what can be stored") << latest << at(10) << latest;
    }
    void stampAfter()
    {
        QFETCH(QDateTime, previous);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, stamp);
        QCOMPARE(DraftPolicy::stampAfter(previous, now), stamp);

        // Saving a changed text stamps the draft so.
        const QList<Draft> list{{uuid(1), u"before"_s, at(0), previous}};
        // save uses the same stamp for a changed text.
        QCOMPARE(DraftPolicy::save(list, uuid(1), u"after"_s, now).changedDraft->updatedAt, stamp);
    }

    void savingWithAStaleIdCreatesANewDraftOnTop()
    {
        const auto list = drafts(2);
        // uuid(99) matches no draft, so save creates one with the given id uuid(50), sets both of
        // its times to at(100), and puts it first.
        const auto result = DraftPolicy::save(list, uuid(99), u"fresh"_s, at(100), uuid(50));
        const Draft created{uuid(50), u"fresh"_s, at(100), at(100)};
        QCOMPARE(result, (DraftPolicy::SaveResult{{created, list[0], list[1]}, uuid(50), created}));
        // Without a given id, save generates one. The list grows from 2 to 3, and the new id is
        // not uuid(50).
        QCOMPARE(DraftPolicy::save(list, std::nullopt, u"x"_s, at(1)).drafts.size(), 3);
        QVERIFY(DraftPolicy::save(list, std::nullopt, u"x"_s, at(1)).editingDraftID != uuid(50));
    }

    void aNewDraftInAFullListDropsTheLast()
    {
        const auto list = drafts(15);
        const auto result =
            DraftPolicy::save(list, std::nullopt, u"sixteenth"_s, at(100), uuid(50));
        // The list holds at most 15. The new draft goes first and list.at(14) is dropped, leaving
        // list.at(13) last.
        QCOMPARE(result.drafts.size(), 15);
        QCOMPARE(result.drafts.first().id, uuid(50));
        QCOMPARE(result.drafts.last(), list.at(13));
        // prune keeps the first 15 in list order and returns a shorter list as it is.
        QCOMPARE(DraftPolicy::prune(drafts(20)), drafts(15));
        QCOMPARE(DraftPolicy::prune(drafts(4)), drafts(4));
    }

    void removing()
    {
        const auto list = drafts(3);
        // Removing an id that is not in the list returns the list unchanged.
        QCOMPARE(DraftPolicy::remove(list, uuid(99)), list);
        QCOMPARE(DraftPolicy::remove(list, uuid(2)), (QList<Draft>{list[0], list[2]}));
    }

    void trimmedBody()
    {
        // Trimming removes tabs, the no-break space, the line separator and CR LF at both ends.
        // Inner spaces and line feeds stay.
        QCOMPARE(DraftPolicy::trimmedBody(u" \n\t a \n b\u00a0\u2028\r\n"_s), u"a \n b"_s);
        // A body of whitespace only trims to an empty string.
        QCOMPARE(DraftPolicy::trimmedBody(u" \n "_s), QString());
    }

    void storedFormRoundTrips()
    {
        const Draft whole{uuid(7), u"text \U0001D5D5"_s, at(0), at(60)};
        const auto json = whole.toJson();
        // The id is written in upper case.
        QCOMPARE(json.value(u"id"_s).toString(),
                 u"00000000-0000-4000-8000-000000000007"_s.toUpper());
        QCOMPARE(Draft::fromJson(JsonReader(json)), whole);

        Draft fractional = whole;
        // The JSON form holds whole seconds only. A 500ms fraction is lost, so the read-back
        // equals the draft without it.
        fractional.updatedAt = fractional.updatedAt.addMSecs(500);
        const auto readBack = Draft::fromJson(JsonReader(fractional.toJson()));
        QVERIFY(readBack);
        QVERIFY(*readBack != fractional);
        QCOMPARE(*readBack, whole);

        auto lower = json;
        // An id in lower case reads the same as one in upper case.
        lower[u"id"_s] = lower[u"id"_s].toString().toLower();
        QCOMPARE(Draft::fromJson(JsonReader(lower)), whole);
        lower.remove(u"body"_s);
        // A missing key fails with an error naming that key.
        QCOMPARE(Draft::fromJson(JsonReader(lower)).error().description, u"missing key \"body\""_s);
    }
};

QTEST_GUILESS_MAIN(TestDraftPolicy)
#include "tst_draftpolicy.moc"
