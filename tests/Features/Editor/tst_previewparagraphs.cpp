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
    Rows changed;
    Rows inserted;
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

        QTest::newRow("the same") << QStringList{u"a"_s, u"b"_s} << QStringList{u"a"_s, u"b"_s}
                                  << Change{2, 0, 0};
        QTest::newRow("the last row edited")
            << QStringList{u"a"_s, u"b"_s} << QStringList{u"a"_s, u"bc"_s} << Change{1, 1, 1};
        QTest::newRow("a row split in the middle")
            << QStringList{u"a"_s, u"bc"_s, u"d"_s} << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}
            << Change{1, 1, 2};
        QTest::newRow("two rows joined") << QStringList{u"a"_s, u"b"_s, u"c"_s}
                                         << QStringList{u"ab"_s, u"c"_s} << Change{0, 2, 1};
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
        QStringList result = from;
        result.remove(change.start, change.removed);
        for (qsizetype i = 0; i < change.inserted; ++i)
            result.insert(change.start + i, to[change.start + i]);
        QCOMPARE(result, to);
    }

    // Each new text touches only the rows it changed, and the rows end as the text's lines.
    void newTextTouchesOnlyTheRowsItChanged_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<Rows>("changed");
        QTest::addColumn<Rows>("inserted");
        QTest::addColumn<Rows>("removed");

        const QString post = u"First line\n\nSecond paragraph\nThird"_s;
        QTest::newRow("from nothing")
            << QString() << u"Hello"_s << Rows{{0, 0}} << Rows{} << Rows{};
        QTest::newRow("a key in the last paragraph")
            << post << post + u"s"_s << Rows{{3, 3}} << Rows{} << Rows{};
        QTest::newRow("a key in the first paragraph")
            << post << u"A "_s + post << Rows{{0, 0}} << Rows{} << Rows{};
        QTest::newRow("a line feed typed at the end")
            << post << post + u"\n"_s << Rows{} << Rows{{4, 4}} << Rows{};
        QTest::newRow("a blank line removed")
            << post << u"First line\nSecond paragraph\nThird"_s << Rows{} << Rows{} << Rows{{1, 1}};
        QTest::newRow("a paragraph split") << post << u"First line\n\nSecond\nparagraph\nThird"_s
                                           << Rows{{2, 2}} << Rows{{3, 3}} << Rows{};
        QTest::newRow("emptied") << post << QString() << Rows{{0, 0}} << Rows{} << Rows{{1, 3}};
        QTest::newRow("styled letters and emoji, CR kept in its paragraph")
            << u"\U0001D5EE\r\nb"_s << u"\U0001D5EE\U0001F680\r\nb"_s << Rows{{0, 0}} << Rows{}
            << Rows{};
    }
    void newTextTouchesOnlyTheRowsItChanged()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(Rows, changed);
        QFETCH(Rows, inserted);
        QFETCH(Rows, removed);

        PreviewParagraphs model;
        model.setText(from);
        Reported reported;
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
        QSignalSpy textChanged(&model, &PreviewParagraphs::textChanged);

        model.setText(to);
        QCOMPARE(reported.changed, changed);
        QCOMPARE(reported.inserted, inserted);
        QCOMPARE(reported.removed, removed);
        QCOMPARE(textChanged.size(), 1);
        QCOMPARE(model.text(), to);
        const QStringList lines = to.split(u'\n');
        QCOMPARE(model.rowCount(), lines.size());
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.data(model.index(row), PreviewParagraphs::ParagraphRole).toString(),
                     lines[row]);
    }
};

QTEST_GUILESS_MAIN(TestPreviewParagraphs)
#include "tst_previewparagraphs.moc"
