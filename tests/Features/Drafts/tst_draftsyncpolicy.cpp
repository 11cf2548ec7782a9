/*
 * Tests for the pure draft-sync rules in DraftSyncPolicy and the JSON form of DraftSyncMutation,
 * each as a table of inputs and expected results built from the draft, at and uuid fixtures. The
 * rules tested are: how the upload queue coalesces entries per owner and draft; which entries are
 * due; how a failure sets the back-off or parks an entry; how parked entries are re-armed; how
 * local and server draft lists merge under a limit; and when a server answer overwrites text the
 * user just sent. No test shares state with another, since each builds its own queue or lists.
 */
#include "DraftFixtures.h"
#include "DraftSyncPolicy.h"

#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace Fixtures;

namespace {

using Queue = QList<DraftSyncMutation>;
using Drafts = QList<Draft>;

// Short aliases so the table rows stay on one line; the remove enumerator serialises as "delete",
// as mutationStoredForm checks.
constexpr auto upsertOperation = DraftSyncOperation::upsert;
constexpr auto deleteOperation = DraftSyncOperation::remove;

// Queue entry `id` for draft `draftN` of owner "abc", queued at at(0).
DraftSyncMutation entry(int id, int draftN, DraftSyncOperation operation = upsertOperation,
                        int attempts = 0, std::optional<QDateTime> next = {},
                        const QString &owner = u"abc"_s)
{
    // An upsert carries a full draft body, while a remove carries only the draft's id, which is
    // why a fresh delete has no "draft" key in its JSON.
    auto m = operation == upsertOperation
                 ? DraftSyncMutation::upsert(owner, draft(draftN, 0), at(0), uuid(id))
                 : DraftSyncMutation::remove(owner, uuid(draftN), at(0), uuid(id));
    // Sets the retry fields directly, so rows can describe any point in the back-off without
    // calling markFailed first.
    m.attemptCount = attempts;
    m.nextAttemptAt = next;
    // Only entries that have already failed get an error text, so a fresh entry serialises without
    // "lastError".
    if (attempts > 0)
        m.lastError = u"Server unavailable"_s;
    return m;
}

// Builds the state markFailed leaves after the fifth failure: five attempts and nextAttemptAt
// equal to the parked marker.
DraftSyncMutation parked(int id, int draftN)
{
    return entry(id, draftN, upsertOperation, 5, DraftSyncMutation::parkedMarker());
}

} // namespace

class TestDraftSyncPolicy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives an existing queue, one added mutation and the queue enqueue must return.
    // Together they show that a new mutation drops every earlier one for the same owner and draft,
    // whatever its operation, attempt count or parked state. The new one then goes to the end.
    void enqueue_data()
    {
        QTest::addColumn<Queue>("queue");
        QTest::addColumn<DraftSyncMutation>("added");
        QTest::addColumn<Queue>("expected");

        QTest::newRow("into an empty queue") << Queue{} << entry(1, 1) << Queue{entry(1, 1)};
        // The failed upsert for draft 4 is dropped along with its back-off, and the new upsert
        // comes after the unrelated delete of draft 5. The resulting order is therefore 2 then 3,
        // not 3 then 2.
        QTest::newRow("newer upsert replaces a failed one and goes last")
            << Queue{entry(1, 4, upsertOperation, 3, at(60)), entry(2, 5, deleteOperation)}
            << entry(3, 4) << Queue{entry(2, 5, deleteOperation), entry(3, 4)};
        QTest::newRow("delete replaces a pending upsert")
            << Queue{entry(1, 4)} << entry(2, 4, deleteOperation)
            << Queue{entry(2, 4, deleteOperation)};
        QTest::newRow("upsert replaces a parked delete")
            << Queue{entry(1, 4, deleteOperation, 5, DraftSyncMutation::parkedMarker())}
            << entry(2, 4) << Queue{entry(2, 4)};
        QTest::newRow("other drafts keep their order")
            << Queue{entry(1, 1), entry(2, 2)} << entry(3, 3)
            << Queue{entry(1, 1), entry(2, 2), entry(3, 3)};
        // Matching is by owner as well as draft id: draft 4 of owner "xyz" survives an upsert of
        // draft 4 by "abc".
        QTest::newRow("same draft of another owner stays")
            << Queue{entry(1, 4, upsertOperation, 0, {}, u"xyz"_s)} << entry(2, 4)
            << Queue{entry(1, 4, upsertOperation, 0, {}, u"xyz"_s), entry(2, 4)};
    }
    void enqueue()
    {
        QFETCH(Queue, queue);
        QFETCH(DraftSyncMutation, added);
        QFETCH(Queue, expected);
        QCOMPARE(DraftSyncPolicy::enqueue(added, queue), expected);
    }

    // An entry is due when it has no nextAttemptAt or that time is at or before now, and parked
    // entries are never due. Of the five entries only the 2nd, 4th and 5th qualify, and they keep
    // their queue order.
    void dueMutations()
    {
        const auto now = at(1000);
        const Queue queue{
            entry(1, 1, upsertOperation, 1, now.addSecs(1)), // one second too early
            entry(2, 2),                                     // no time: at once
            parked(3, 3),                                    // never
            entry(4, 4, deleteOperation, 1, now),            // exactly now counts as due
            entry(5, 5, upsertOperation, 2, now.addSecs(-60)),
        };
        QCOMPARE(DraftSyncPolicy::dueMutations(queue, now),
                 (Queue{queue.at(1), queue.at(3), queue.at(4)}));
        // A parked entry stays out even once the clock has passed the marker date.
        QCOMPARE(DraftSyncPolicy::dueMutations({parked(3, 3)},
                                               DraftSyncMutation::parkedMarker().addYears(1)),
                 Queue{});
    }

    void parking()
    {
        // Parking is decided by nextAttemptAt alone: the last check fixes the marker at a constant
        // UTC instant, which the stored JSON below must match.
        QVERIFY(DraftSyncPolicy::isParked(parked(1, 1)));
        QVERIFY(!DraftSyncPolicy::isParked(entry(1, 1)));
        // Five attempts with a time one second before the marker is not parked, so isParked
        // compares against the exact marker rather than counting attempts.
        QVERIFY(!DraftSyncPolicy::isParked(
            entry(1, 1, upsertOperation, 5, DraftSyncMutation::parkedMarker().addSecs(-1))));
        QCOMPARE(DraftSyncMutation::parkedMarker(),
                 QDateTime(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC));
    }

    // resetParked re-arms only parked entries: attempts back to zero and no next time, so they
    // become due at once. The error text is kept, as asserted before the comparison, and the other
    // entries are left as they were.
    void resetParked()
    {
        const Queue queue{entry(1, 1, upsertOperation, 2, at(60)), parked(2, 2), entry(3, 3)};
        auto rearmed = parked(2, 2);
        rearmed.attemptCount = 0;
        rearmed.nextAttemptAt.reset();
        QCOMPARE(rearmed.lastError, u"Server unavailable"_s);
        QCOMPARE(DraftSyncPolicy::resetParked(queue), (Queue{queue.at(0), rearmed, queue.at(2)}));
    }

    // Expected delay = 30 s × 2^previousAttempts + jitter seconds, with jitter clamped to 0…15 and
    // NaN read as 0. For example, 2 earlier attempts with jitter 15 gives 30 × 4 + 15 = 135 s, or
    // 135'000 ms. The fifth failure (4 earlier) parks instead of waiting.
    void markFailed_data()
    {
        QTest::addColumn<int>("previousAttempts");
        QTest::addColumn<double>("jitter");
        QTest::addColumn<qint64>("expectedDelayMSecs"); // -1: parked

        QTest::newRow("1st, jitter 0") << 0 << 0.0 << 30'000LL;
        QTest::newRow("1st, jitter 15") << 0 << 15.0 << 45'000LL;
        QTest::newRow("1st, jitter 20 counts as 15") << 0 << 20.0 << 45'000LL;
        QTest::newRow("1st, jitter -3 counts as 0") << 0 << -3.0 << 30'000LL;
        QTest::newRow("1st, jitter NaN counts as 0")
            << 0 << std::numeric_limits<double>::quiet_NaN() << 30'000LL;
        // Jitter is applied in milliseconds, not rounded to whole seconds: 30 s + 7.25 s = 37'250
        // ms.
        QTest::newRow("1st, fractional jitter") << 0 << 7.25 << 37'250LL;
        QTest::newRow("2nd, jitter 0") << 1 << 0.0 << 60'000LL;
        QTest::newRow("2nd, jitter 15") << 1 << 15.0 << 75'000LL;
        QTest::newRow("3rd, jitter 0") << 2 << 0.0 << 120'000LL;
        QTest::newRow("3rd, jitter 15") << 2 << 15.0 << 135'000LL;
        QTest::newRow("4th, jitter 0") << 3 << 0.0 << 240'000LL;
        QTest::newRow("4th, jitter 15") << 3 << 15.0 << 255'000LL;
        QTest::newRow("5th parks") << 4 << 0.0 << -1LL;
        QTest::newRow("6th stays parked") << 5 << 15.0 << -1LL;
        // A negative count is treated like zero for the delay (30 s), yet attemptCount still
        // becomes previousAttempts + 1, here −1.
        QTest::newRow("count below zero still waits the base") << -2 << 0.0 << 30'000LL;
    }
    void markFailed()
    {
        QFETCH(int, previousAttempts);
        QFETCH(double, jitter);
        QFETCH(qint64, expectedDelayMSecs);

        const auto now = at(500);
        // The old nextAttemptAt lies ten seconds in the past so the comparison shows the new time
        // is counted from now, not from the previous schedule.
        const auto before = entry(1, 1, upsertOperation, previousAttempts, now.addSecs(-10));
        const auto after = DraftSyncPolicy::markFailed(
            before, Error::transport(u"The Internet connection appears to be offline."_s), now,
            jitter);

        // Only attemptCount, lastError and nextAttemptAt may change; every other field must equal
        // the input's.
        auto expected = before;
        expected.attemptCount = previousAttempts + 1;
        expected.lastError = u"The Internet connection appears to be offline."_s;
        expected.nextAttemptAt = expectedDelayMSecs < 0 ? DraftSyncMutation::parkedMarker()
                                                        : now.addMSecs(expectedDelayMSecs);
        QCOMPARE(after, expected);
        QCOMPARE(DraftSyncPolicy::isParked(after), expectedDelayMSecs < 0);
    }

    void parkedEntryStoresTheMarkerDate()
    {
        // The fourth earlier attempt makes this the fifth failure, so it parks and the jitter of 3
        // has no effect.
        auto m = DraftSyncPolicy::markFailed(entry(1, 1, upsertOperation, 4),
                                             Error::transport(u"x"_s), at(0), 3);
        QCOMPARE(m.attemptCount, 5);
        const auto json = m.toJson();
        // The marker is stored as an ordinary UTC timestamp, and reading it back must still be
        // recognised as parked.
        QCOMPARE(json.value(u"nextAttemptAt"_s).toString(), u"4001-01-01T00:00:00Z"_s);
        const auto back = DraftSyncMutation::fromJson(JsonReader(json));
        QVERIFY(back);
        QVERIFY(DraftSyncPolicy::isParked(*back));
    }

    // Pins the exact stored key set of a failed upsert and checks that fromJson rebuilds an equal
    // mutation. Both ids go through uuid(), and queuedAt and nextAttemptAt are whole-second UTC
    // strings.
    void mutationStoredForm()
    {
        auto full = entry(1, 2, upsertOperation, 2, at(90));
        const QJsonObject expected{
            {u"id"_s, u"00000000-0000-4000-8000-000000000001"_s},
            {u"ownerID"_s, u"abc"_s},
            {u"operation"_s, u"upsert"_s},
            {u"draftID"_s, u"00000000-0000-4000-8000-000000000002"_s},
            {u"draft"_s, full.draft->toJson()},
            {u"queuedAt"_s, u"2027-01-15T08:00:00Z"_s},
            {u"attemptCount"_s, 2},
            {u"lastError"_s, u"Server unavailable"_s},
            {u"nextAttemptAt"_s, u"2027-01-15T08:01:30Z"_s},
        };
        QCOMPARE(full.toJson(), expected);
        QCOMPARE(DraftSyncMutation::fromJson(JsonReader(expected)), full);

        // A fresh delete has none of the optional keys.
        const auto fresh = entry(3, 4, deleteOperation);
        const auto json = fresh.toJson();
        QCOMPARE(json.value(u"operation"_s).toString(), u"delete"_s);
        // Optional keys are left out rather than written as null, and the round trip must still
        // compare equal.
        for (const auto &key : {u"draft"_s, u"lastError"_s, u"nextAttemptAt"_s})
            QVERIFY2(!json.contains(key), qPrintable(key));
        QCOMPARE(DraftSyncMutation::fromJson(JsonReader(json)), fresh);
    }

    // Each row breaks one key of an otherwise valid stored upsert; fromJson must reject the whole
    // entry instead of guessing.
    void unreadableMutations_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed

        QTest::newRow("unknown operation") << u"operation"_s << QJsonValue(u"update"_s);
        QTest::newRow("operation in upper case") << u"operation"_s << QJsonValue(u"UPSERT"_s);
        QTest::newRow("missing id") << u"id"_s << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("missing attempt count")
            << u"attemptCount"_s << QJsonValue(QJsonValue::Undefined);
        // attemptCount must be a whole number that fits in an int; 1.5 and 1e12 are both refused.
        QTest::newRow("fractional attempt count") << u"attemptCount"_s << QJsonValue(1.5);
        QTest::newRow("attempt count beyond int") << u"attemptCount"_s << QJsonValue(1e12);
        // Timestamps with fractional seconds are refused, so stored times are whole seconds only.
        QTest::newRow("fractional seconds")
            << u"queuedAt"_s << QJsonValue(u"2027-01-15T08:00:00.5Z"_s);
        QTest::newRow("draft without body")
            << u"draft"_s
            << QJsonValue(QJsonObject{{u"id"_s, u"00000000-0000-4000-8000-000000000002"_s},
                                      {u"createdAt"_s, u"2027-01-15T08:00:00Z"_s},
                                      {u"updatedAt"_s, u"2027-01-15T08:00:00Z"_s}});
    }
    void unreadableMutations()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // Starts from a valid upsert so each row fails for one reason only; an undefined value
        // means the key is deleted rather than replaced.
        auto json = entry(1, 2).toJson();
        if (value.isUndefined())
            json.remove(key);
        else
            json.insert(key, value);
        // fromJson returns an empty result, like a null optional, on any unreadable field.
        QVERIFY(!DraftSyncMutation::fromJson(JsonReader(json)));
    }

    // merge joins drafts by id, keeps the copy with the later updatedAt and, on a tie, the local
    // one. It then sorts newest first and keeps at most maxDrafts. Among several copies of one id
    // on the same side the newest wins, and the earliest of tied copies is kept.
    void merge_data()
    {
        QTest::addColumn<Drafts>("local");
        QTest::addColumn<Drafts>("remote");
        QTest::addColumn<int>("maxDrafts");
        QTest::addColumn<Drafts>("expected");

        const auto local = draft(1, 36'000, u"local"_s);
        QTest::newRow("older server copy loses")
            << Drafts{local} << Drafts{draft(1, 32'400, u"server"_s)} << 15 << Drafts{local};
        QTest::newRow("tie keeps the local copy")
            << Drafts{local} << Drafts{draft(1, 36'000, u"server"_s)} << 15 << Drafts{local};
        QTest::newRow("newer server copy wins")
            << Drafts{local} << Drafts{draft(1, 36'060, u"server"_s)} << 15
            << Drafts{draft(1, 36'060, u"server"_s)};
        QTest::newRow("local-only stays, server-only is added, newest first")
            << Drafts{draft(1, 10), draft(2, 30)} << Drafts{draft(3, 20), draft(4, 40)} << 15
            << Drafts{draft(4, 40), draft(2, 30), draft(3, 20), draft(1, 10)};
        QTest::newRow("newest of several server copies wins")
            << Drafts{} << Drafts{draft(1, 10, u"a"_s), draft(1, 30, u"b"_s), draft(1, 20, u"c"_s)}
            << 15 << Drafts{draft(1, 30, u"b"_s)};
        QTest::newRow("first of tied server copies wins")
            << Drafts{} << Drafts{draft(1, 10, u"a"_s), draft(1, 10, u"b"_s)} << 15
            << Drafts{draft(1, 10, u"a"_s)};
        QTest::newRow("duplicate local ids collapse to the newest")
            << Drafts{draft(1, 10, u"a"_s), draft(1, 20, u"b"_s)} << Drafts{} << 15
            << Drafts{draft(1, 20, u"b"_s)};

        // Local drafts 0…9 have even times 0…18, remote drafts 100…109 odd times 1…19. The fifteen
        // newest are times 19 down to 5, taken alternately from each side: odd t is remote draft
        // 100 + t/2 (t = 19 gives 109), even t is local draft t/2.
        Drafts ten, tenRemote, newestFifteen;
        for (int i = 0; i < 10; ++i) {
            ten.append(draft(i, 2 * i));                 // even times 0…18
            tenRemote.append(draft(100 + i, 2 * i + 1)); // odd times 1…19
        }
        for (int t = 19; t >= 5; --t)
            newestFifteen.append(t % 2 ? draft(100 + t / 2, t) : draft(t / 2, t));
        QTest::newRow("ten and ten keep the fifteen newest")
            << ten << tenRemote << 15 << newestFifteen;

        Drafts unsorted;
        // Since 7 and 17 share no factor, i·7 mod 17 visits each time 0…16 exactly once. The
        // expected list is times 16 down to 2, so the two oldest (0 and 1) are cut.
        for (int i = 0; i < 17; ++i)
            unsorted.append(draft(i, (i * 7) % 17)); // every time 0…16 once, shuffled
        Drafts expectedSorted;
        for (int t = 16; t >= 2; --t)
            expectedSorted.append(*std::ranges::find(unsorted, at(t), &Draft::updatedAt));
        QTest::newRow("empty server list sorts and cuts the local one")
            << unsorted << Drafts{} << 15 << expectedSorted;
        // A limit of zero or below yields an empty list even when drafts exist.
        QTest::newRow("limit zero") << Drafts{draft(1, 1)} << Drafts{draft(2, 2)} << 0 << Drafts{};
        QTest::newRow("negative limit") << Drafts{draft(1, 1)} << Drafts{} << -1 << Drafts{};
    }
    void merge()
    {
        QFETCH(Drafts, local);
        QFETCH(Drafts, remote);
        QFETCH(int, maxDrafts);
        QFETCH(Drafts, expected);
        QCOMPARE(DraftSyncPolicy::merge(local, remote, maxDrafts), expected);
    }

    // The extra id set names drafts whose upload is still queued; merge must keep them even if
    // they are the oldest. The rest of the limit is filled with the newest others.
    void mergeSparesQueuedDrafts_data()
    {
        QTest::addColumn<Drafts>("local");
        QTest::addColumn<Drafts>("remote");
        QTest::addColumn<int>("maxDrafts");
        QTest::addColumn<QList<int>>("pinned"); // drafts whose upload is queued, by number
        QTest::addColumn<Drafts>("expected");

        // Fifteen server drafts dated far ahead do not push out the drafts that exist only
        // here: the oldest of the others make room.
        Drafts unsent{draft(1, 10), draft(2, 20), draft(3, 30)}, farAhead, kept;
        // Server times descend from 9'000'000'000, so every server draft is newer than every local
        // one and would push them all out without pinning.
        for (int i = 0; i < 15; ++i)
            farAhead.append(draft(100 + i, 9'000'000'000 - i));
        // Three pinned local drafts take three of the fifteen places, leaving room for the twelve
        // newest server drafts.
        kept = farAhead.first(12) + Drafts{draft(3, 30), draft(2, 20), draft(1, 10)};
        QTest::newRow("queued local drafts are never cut")
            << unsent << farAhead << 15 << QList<int>{1, 2, 3} << kept;
        QTest::newRow("only the queued ones are spared")
            << unsent << farAhead << 15 << QList<int>{2}
            << farAhead.first(14) + Drafts{draft(2, 20)};
        // Pinned drafts are kept even past the limit: three remain with a limit of 2, and the
        // newer unpinned draft 4 is the one dropped.
        QTest::newRow("more queued drafts than the limit are all kept")
            << unsent << Drafts{draft(4, 40)} << 2 << QList<int>{1, 2, 3}
            << Drafts{draft(3, 30), draft(2, 20), draft(1, 10)};
        QTest::newRow("nothing to cut") << unsent << Drafts{} << 15 << QList<int>{1}
                                        << Drafts{draft(3, 30), draft(2, 20), draft(1, 10)};
    }
    void mergeSparesQueuedDrafts()
    {
        QFETCH(Drafts, local);
        QFETCH(Drafts, remote);
        QFETCH(int, maxDrafts);
        QFETCH(QList<int>, pinned);
        QFETCH(Drafts, expected);
        QSet<QUuid> ids;
        for (const int n : pinned)
            ids.insert(uuid(n));
        QCOMPARE(DraftSyncPolicy::merge(local, remote, maxDrafts, ids), expected);
    }

    // An answer that would replace the text the user just saved, and one that would not.
    void answerReplacesSentText_data()
    {
        QTest::addColumn<Draft>("sent");
        QTest::addColumn<Draft>("answer");
        QTest::addColumn<std::optional<Draft>>("local");
        QTest::addColumn<bool>("replaces");

        const auto mine = draft(1, 100, u"mine"_s);
        QTest::newRow("another text, older: a clock ahead elsewhere")
            << mine << draft(1, 50, u"theirs"_s) << std::optional(mine) << true;
        QTest::newRow("another text, newer: edited elsewhere meanwhile")
            << mine << draft(1, 200, u"theirs"_s) << std::optional(mine) << true;
        QTest::newRow("the same text stamped later")
            << mine << draft(1, 200, u"mine"_s) << std::optional(mine) << false;
        // The decomposed form (e plus a combining accent) and the precomposed é must count as the
        // same text, so the answer does not replace it.
        const auto decomposed = draft(1, 100, u"caf\u0065\u0301"_s);
        QTest::newRow("the same text in another normal form")
            << decomposed << draft(1, 200, u"caf\u00e9"_s) << std::optional(decomposed) << false;
        // A local copy newer than the sent one means the user kept typing, so the server answer
        // must not overwrite that edit.
        QTest::newRow("the draft was edited here meanwhile")
            << mine << draft(1, 200, u"theirs"_s) << std::optional(draft(1, 150, u"newer"_s))
            << false;
        QTest::newRow("the draft was deleted here")
            << mine << draft(1, 200, u"theirs"_s) << std::optional<Draft>() << false;
        QTest::newRow("an answer about another draft")
            << mine << draft(2, 200, u"theirs"_s) << std::optional(mine) << false;
    }
    void answerReplacesSentText()
    {
        QFETCH(Draft, sent);
        QFETCH(Draft, answer);
        QFETCH(std::optional<Draft>, local);
        QFETCH(bool, replaces);
        QCOMPARE(DraftSyncPolicy::answerReplacesSentText(sent, answer, local), replaces);
    }
};

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(TestDraftSyncPolicy)
#include "tst_draftsyncpolicy.moc"
