/*
 * Tests the preview's paragraph model and its two static helpers. rows splits a text into rows of
 * whole lines, and change finds the span of rows that differs between two row lists. Each change
 * case is checked against a worked expectation and then replayed on the old list to rebuild the
 * new one. The key-press test loads a text into a model and records every dataChanged,
 * rowsInserted and rowsRemoved range that one setText call reports. It requires that few rows were
 * touched, and that the model's rows then equal rows of the new text.
 */
#include "PreviewParagraphs.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

using Change = PreviewParagraphs::Change;

// Row ranges (first, last) as the model reports them.
using Rows = QList<std::pair<int, int>>;

// What the model reported for one new text: the rows whose text changed in place, and the
// rows inserted and removed.
struct Reported {
    // (first, last) ranges reported by dataChanged, for rows whose text changed in place.
    Rows changed;
    // (first, last) ranges reported by rowsInserted.
    Rows inserted;
    // (first, last) ranges reported by rowsRemoved.
    Rows removed;
};

class TestPreviewParagraphs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void changeKeepsTheRowsThatStayed_data()
    {
        QTest::addColumn<QStringList>("from");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<Change>("expected");

        // With identical lists, start is the full length 2 and nothing is removed or inserted.
        QTest::newRow("the same") << QStringList{u"a"_s, u"b"_s} << QStringList{u"a"_s, u"b"_s}
                                  << Change{2, 0, 0};
        QTest::newRow("the last row edited")
            << QStringList{u"a"_s, u"b"_s} << QStringList{u"a"_s, u"bc"_s} << Change{1, 1, 1};
        // "bc" at row 1 becomes "b" and "c": start 1, one row removed, two inserted; "a" and "d"
        // stay.
        QTest::newRow("a row split in the middle")
            << QStringList{u"a"_s, u"bc"_s, u"d"_s} << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}
            << Change{1, 1, 2};
        // "a" and "b" become "ab": start 0, two rows removed, one inserted.
        QTest::newRow("two rows joined") << QStringList{u"a"_s, u"b"_s, u"c"_s}
                                         << QStringList{u"ab"_s, u"c"_s} << Change{0, 2, 1};
        // The common prefix a, "" is matched first, so start is 2 and a single blank row is
        // inserted there.
        QTest::newRow("a blank row among blank rows")
            << QStringList{u"a"_s, u""_s, u"b"_s} << QStringList{u"a"_s, u""_s, u""_s, u"b"_s}
            << Change{2, 0, 1};
        QTest::newRow("everything replaced")
            << QStringList{u"a"_s} << QStringList{u"b"_s, u"c"_s} << Change{0, 1, 2};
    }
    void changeKeepsTheRowsThatStayed()
    {
        QFETCH(QStringList, from);
        QFETCH(QStringList, to);
        QFETCH(Change, expected);
        const Change change = PreviewParagraphs::change(from, to);
        QCOMPARE(change, expected);
        // Replay: removing `removed` rows at start, then inserting the new rows from the same
        // index, must rebuild `to`. This holds only if the rows before and after the span are
        // equal in both lists.
        QStringList result = from;
        result.remove(change.start, change.removed);
        for (qsizetype i = 0; i < change.inserted; ++i)
            result.insert(change.start + i, to[change.start + i]);
        QCOMPARE(result, to);
    }

    // Rows are whole lines: joined by line feeds they give the text back, and a blank line is a
    // row of its own (a Text under another then draws what one Text would).
    void rowsAreRunsOfWholeLines_data()
    {
        QTest::addColumn<QString>("text");

        QString draft;
        for (int i = 0; i < 200; ++i)
            draft += u"Line %1 of a long draft.\n"_s.arg(i);
        QTest::newRow("nothing") << QString();
        QTest::newRow("one line") << u"Hello"_s;
        QTest::newRow("blank lines and a trailing break") << u"One\n\n\nTwo\n"_s;
        QTest::newRow("paragraphs of a post") << u"One\ntwo\n\nThree\n\n\nFour"_s;
        // The rows must join back to "\n\n\n" with no row starting or ending in '\n', so this text
        // can only give four empty rows.
        QTest::newRow("only line feeds") << u"\n\n\n"_s;
        // Only '\n' separates rows here; CR, U+2028 and U+2029 stay inside a row's text.
        QTest::newRow("CR LF, separators, styled letters") << u"\U0001D5EE\r\nb\u2028c\u2029d\n"_s;
        QTest::newRow("a long draft of short lines") << draft;
    }
    void rowsAreRunsOfWholeLines()
    {
        QFETCH(QString, text);
        const QStringList rows = PreviewParagraphs::rows(text);
        QCOMPARE(rows.join(u'\n'), text);
        for (const QString &row : rows)
            QVERIFY2(!row.startsWith(u'\n') && !row.endsWith(u'\n'), qPrintable(row));
        // Far fewer Text items than lines for a long text.
        const qsizetype lines = text.count(u'\n') + 1;
        if (lines > 100)
            QVERIFY2(rows.size() < lines / 2, qPrintable(QString::number(rows.size())));
    }

    // A key press changes its own row and at most the one its line feed joins or splits; the
    // rows end as the new text's rows.
    void keyPressTouchesOnlyItsRows_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");

        QString draft;
        // 60 lines, each ending in '\n', so edits deep in the text can be checked.
        for (int i = 0; i < 60; ++i)
            draft += u"Line %1 of a draft, with a few words.\n"_s.arg(i);
        const qsizetype middle = draft.indexOf(u"Line 30"_s);
        QTest::newRow("from nothing") << QString() << u"H"_s;
        QTest::newRow("a letter at the end") << draft << draft + u"s"_s;
        QTest::newRow("a letter in the middle")
            << draft << draft.left(middle) + u"x"_s + draft.mid(middle);
        QTest::newRow("a line feed in the middle")
            << draft << draft.left(middle + 4) + u"\n"_s + draft.mid(middle + 4);
        QTest::newRow("a line feed removed") << draft << draft.left(middle - 1) + draft.mid(middle);
        // One surrogate pair is replaced by another: the length stays the same but the text
        // changes.
        QTest::newRow("a styled letter for another")
            << draft + u"\U0001D5EE"_s << draft + u"\U0001D5EF"_s;
        QTest::newRow("emptied") << u"One\nTwo"_s << QString();
    }
    void keyPressTouchesOnlyItsRows()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);

        PreviewParagraphs model;
        // The first text is loaded before the connections, so its rows are not counted.
        model.setText(from);
        Reported reported;
        // The lambdas capture `reported` by reference and use this test object as context, so they
        // are disconnected along with it.
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &first, const QModelIndex &last) {
                    reported.changed.append({first.row(), last.row()});
                });
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int first, int last) {
                    reported.inserted.append({first, last});
                });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [&](const QModelIndex &, int first, int last) {
                    reported.removed.append({first, last});
                });
        // The spy is created after the first setText, so only the second call may emit, and it
        // must emit exactly once.
        QSignalSpy textChanged(&model, &PreviewParagraphs::textChanged);

        model.setText(to);
        QCOMPARE(textChanged.size(), 1);
        QCOMPARE(model.text(), to);
        // touched adds up the rows in every reported range; for example, dataChanged 5..5 plus
        // rowsInserted 6..6 gives 2.
        qsizetype touched = 0;
        for (const auto &rows : {reported.changed, reported.inserted, reported.removed}) {
            for (const auto &[first, last] : rows)
                touched += last - first + 1;
        }
        // When either text is empty the whole content may be replaced, so only a lower bound is
        // checked.
        if (to.isEmpty() || from.isEmpty())
            QVERIFY(touched >= 1);
        else
            QVERIFY2(touched >= 1 && touched <= 3, qPrintable(QString::number(touched)));
        const QStringList rows = PreviewParagraphs::rows(to);
        // The model's rows must equal rows(to) in count and, through ParagraphRole, in text, row
        // by row.
        QCOMPARE(model.rowCount(), rows.size());
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.data(model.index(row), PreviewParagraphs::ParagraphRole).toString(),
                     rows[row]);
    }
};

// Creates a core application without a GUI before running the slots.
QTEST_GUILESS_MAIN(TestPreviewParagraphs)
#include "tst_previewparagraphs.moc"
