#include "AppStyle.h"
#include "PreviewFold.h"
#include "SeeMoreFold.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QFont feedFont()
{
    return SeeMoreFold::feedFont(AppStyle::body());
}

// How many copies of `word` and a space fit on one line of `width` (the last one without its
// space), measured with the font's own advances.
int wordsPerLine(const QString &word, qreal width)
{
    const QFontMetricsF metrics(feedFont());
    int words = 1;
    while (metrics.horizontalAdvance(QString(word + u' ').repeated(words) + word) <= width)
        ++words;
    return words;
}

const QString longParagraph = u"word "_s.repeated(400).trimmed();

} // namespace

class TestSeeMoreFold : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void foldsAfterThreeLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fold"); // -1: the feed shows everything

        QTest::newRow("empty") << QString() << -1;
        QTest::newRow("a short post") << u"Hello LinkedIn"_s << -1;
        QTest::newRow("three short lines") << u"One\nTwo\nThree"_s << -1;
        QTest::newRow("four short lines") << u"One\nTwo\nThree\nFour"_s << 14;
        QTest::newRow("blank lines count as lines") << u"One\n\nTwo\nThree"_s << 9;
        QTest::newRow("two blank lines") << u"One\n\n\nTwo"_s << 6;
        QTest::newRow("CRLF is one line break") << u"One\r\nTwo\r\nThree\r\nFour"_s << 17;
        QTest::newRow("CR and separators break lines") << u"One\rTwo\u2028Three\u2029Four"_s << 14;
        // The post is sent trimmed: nothing after the third line, nothing before the first.
        QTest::newRow("blank lines at the end") << u"One\nTwo\nThree\n\n\n  \n"_s << -1;
        QTest::newRow("blank lines at the start") << u"\n\n  One\nTwo\nThree"_s << -1;
        QTest::newRow("blank lines at the start, four lines")
            << u"\n\nOne\nTwo\nThree\nFour"_s << 16;
    }
    void foldsAfterThreeLines()
    {
        QFETCH(QString, text);
        QFETCH(int, fold);
        const auto position = SeeMoreFold::foldPosition(text, feedFont(), 552);
        QCOMPARE(position.value_or(-1), qsizetype(fold));
    }

    // A long first paragraph folds inside it, after the third line's last whole word, and a
    // phone's narrower column folds it earlier.
    void longParagraphFoldsWhereTheThirdLineEnds_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::newRow("desktop") << SeeMoreFold::desktopWidth;
        QTest::newRow("phone") << SeeMoreFold::phoneWidth;
    }
    void longParagraphFoldsWhereTheThirdLineEnds()
    {
        QFETCH(qreal, width);
        const int words = wordsPerLine(u"word"_s, width);
        QVERIFY(words > 5);
        const auto position = SeeMoreFold::foldPosition(longParagraph, feedFont(), width);
        QVERIFY(position);
        QCOMPARE(*position, qsizetype(3 * words * 5));
        QCOMPARE(longParagraph.mid(*position, 5), u"word "_s);
    }

    // A word longer than a line breaks anywhere, as the feed breaks it.
    void wordWiderThanTheLineBreaksAnywhere()
    {
        const QString word(600, u'x');
        const auto position = SeeMoreFold::foldPosition(word, feedFont(), SeeMoreFold::phoneWidth);
        QVERIFY(position);
        const int perLine =
            int(SeeMoreFold::phoneWidth / QFontMetricsF(feedFont()).horizontalAdvance(u'x'));
        QVERIFY2(qAbs(*position - 3 * perLine) <= 3,
                 qPrintable(u"fold at %1, %2 per line"_s.arg(*position).arg(perLine)));
    }

    // The card's line that holds a position, laid out as the card does it.
    void lineBottomInTheCard()
    {
        const QFont font = AppStyle::body();
        const qreal line = SeeMoreFold::textHeight(u"x"_s, font, 400);
        QVERIFY(line > 10);
        const QString text = u"One\nTwo\nThree\nFour"_s;
        QCOMPARE(SeeMoreFold::lineBottom(text, font, 400, 0), line);
        QCOMPARE(SeeMoreFold::lineBottom(text, font, 400, 13), 3 * line); // the third line break
        QCOMPARE(SeeMoreFold::lineBottom(text, font, 400, 14), 4 * line);
        QCOMPARE(SeeMoreFold::lineBottom(text, font, 400, text.size()), std::nullopt);
        QCOMPARE(SeeMoreFold::textHeight(text, font, 400), 4 * line);
        // A narrow card wraps the long paragraph onto more lines than the feed does.
        const auto bottom =
            SeeMoreFold::lineBottom(longParagraph, font, 200, longParagraph.size() / 2);
        QVERIFY(bottom && *bottom > 10 * line);
    }

    // The fold follows typing after a pause, and the switch and the card's width at once.
    void markerFollowsTheTextAfterAPause()
    {
        PreviewFold fold;
        fold.setFont(AppStyle::body());
        fold.setCardWidth(500);
        QSignalSpy changed(&fold, &PreviewFold::foldChanged);
        fold.setText(u"One\nTwo\nThree\nFour"_s);
        // The text a screen opens with shows its fold at once.
        QCOMPARE(fold.position(), 14);
        QVERIFY(fold.folds());
        const qreal line = SeeMoreFold::textHeight(u"x"_s, AppStyle::body(), 500);
        QCOMPARE(fold.markerY(), 3 * line);

        QElapsedTimer clock;
        clock.start();
        fold.setText(u"Zero\nOne\nTwo\nThree\nFour"_s);
        QCOMPARE(fold.position(), 14);
        QTRY_COMPARE(fold.position(), 13); // "Three" now starts the fourth line
        QVERIFY(clock.elapsed() >= PreviewFold::typingPauseMs / 2);
        fold.setText(u"Short"_s);
        QTRY_VERIFY(!fold.folds());
        QCOMPARE(fold.position(), -1);

        fold.setText(longParagraph);
        QTRY_VERIFY(fold.folds());
        const int desktop = fold.position();
        QCOMPARE(fold.feedWidth(), SeeMoreFold::desktopWidth);
        fold.setPhone(true);
        QCOMPARE(fold.feedWidth(), SeeMoreFold::phoneWidth);
        QVERIFY(fold.position() < desktop);
        const qreal phoneMarker = fold.markerY();
        fold.setCardWidth(250);
        QVERIFY(fold.markerY() > phoneMarker);
        QCOMPARE(changed.count(), 6);
    }
};

QTEST_MAIN(TestSeeMoreFold)
#include "tst_seemorefold.moc"
