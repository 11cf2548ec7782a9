/*
 * Checks the post length rules with table-driven Qt tests. Each *_data slot fills a table of rows,
 * and its matching slot fetches the columns by name and compares one PostLength call per row. The
 * count is taken on trimmed text in UTF-16 units, so each styled letter from TextFormatting costs
 * two units. The counter line, the near and over flags and the styled-character hint are all
 * checked from plain numbers. No application object is created, so every call here must work
 * without one.
 */
#include "PostLength.h"
#include "TextFormatting.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestPostLength : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The count is what the server counts: the trimmed text in UTF-16 code units.
    void countsTrimmedUtf16Units_data()
    {
        // The column names and types must match the QFETCH lines of the test slot exactly,
        // qsizetype included, or the fetch fails at run time.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("count");

        // A null QString counts as empty and gives zero.
        QTest::newRow("empty") << QString() << qsizetype(0);
        // Plain ASCII counts one unit per character: 16.
        QTest::newRow("ascii") << u"Hello, LinkedIn!"_s << qsizetype(16);
        // Each sans-serif bold or italic letter is a surrogate pair.
        QTest::newRow("styled letters") << TextFormatting::bold(u"Hello"_s) << qsizetype(10);
        // Two italic letters and two bold digits are each a surrogate pair: 4 × 2 = 8.
        QTest::newRow("italic and bold digits")
            << TextFormatting::italic(u"ab"_s) + TextFormatting::bold(u"12"_s) << qsizetype(8);
        // Woman technologist, medium skin tone: woman, tone, zero width joiner, laptop.
        QTest::newRow("emoji with joiner and skin tone")
            << u"\U0001F469\U0001F3FD\u200D\U0001F4BB"_s << qsizetype(7);
        // Two regional indicator symbols, each outside the BMP: 2 × 2 = 4.
        QTest::newRow("flag") << u"\U0001F1EB\U0001F1F7"_s << qsizetype(4);
        // Each combining mark is its own unit and is not merged into its letter: three letters
        // plus three marks = 6.
        QTest::newRow("combining marks") << u"e\u0301a\u0336b\u0332"_s << qsizetype(6);
        // Line breaks are not normalized: a, CR, LF, b = 4.
        QTest::newRow("CRLF inside counts two") << u"a\r\nb"_s << qsizetype(4);
        // Space, tab, CR, LF, no-break space and line separator in front, and ideographic space,
        // space and LF behind, are all trimmed, leaving "Post" = 4.
        QTest::newRow("white space at both ends")
            << u" \t\r\n\u00A0\u2028Post\u3000 \n"_s << qsizetype(4);
        QTest::newRow("only white space") << u"  \n\t \n "_s << qsizetype(0);
        // Trimmed to "a  \n\n b": a, two spaces, two LFs, one space and b = 7.
        QTest::newRow("inner white space stays") << u" a  \n\n b "_s << qsizetype(7);
    }
    void countsTrimmedUtf16Units()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, count);
        QCOMPARE(PostLength::count(text), count);
    }

    void countLine_data()
    {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("near");
        QTest::addColumn<bool>("over");

        // Below the limit the line reads "count / limit", with thousands grouped by commas.
        QTest::newRow("none") << qsizetype(0) << u"0 / 3,000"_s << false << false;
        QTest::newRow("grouped") << qsizetype(1234) << u"1,234 / 3,000"_s << false << false;
        // The warning starts at 2,700 of 3,000, so 2,699 is not near and 2,700 is.
        QTest::newRow("just below the warning")
            << qsizetype(2699) << u"2,699 / 3,000"_s << false << false;
        QTest::newRow("warning") << qsizetype(2700) << u"2,700 / 3,000"_s << true << false;
        // The limit is inclusive: 3,000 is near but not over.
        QTest::newRow("at the limit") << qsizetype(3000) << u"3,000 / 3,000"_s << true << false;
        // Past the limit the line shows the excess instead, 3,001 − 3,000 = 1, in the singular.
        QTest::newRow("one over") << qsizetype(3001)
                                  << u"1 character over LinkedIn's 3,000-character limit"_s << true
                                  << true;
        // 4,234 − 3,000 = 1,234 over, grouped and in the plural.
        QTest::newRow("far over") << qsizetype(4234)
                                  << u"1,234 characters over LinkedIn's 3,000-character limit"_s
                                  << true << true;
    }
    void countLine()
    {
        QFETCH(qsizetype, count);
        QFETCH(QString, text);
        QFETCH(bool, near);
        QFETCH(bool, over);
        QCOMPARE(PostLength::countText(count), text);
        QCOMPARE(PostLength::isNearLimit(count), near);
        QCOMPARE(PostLength::isOverLimit(count), over);
    }

    void countsStyledCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("styled");

        const QString hello = u"Hello"_s;
        // A precomposed é, digits and an emoji are not styled, so the result is 0.
        QTest::newRow("plain text") << u"Hello, caf\u00E9 2025 \U0001F44B"_s << qsizetype(0);
        // In bold "Hi 20" the letters H and i and the digits 2 and 0 count, but the space does
        // not: 4.
        QTest::newRow("bold letters and digits")
            << TextFormatting::bold(u"Hi 20"_s) << qsizetype(4);
        // Only the five italic letters count; the plain "say " and "!" add nothing.
        QTest::newRow("italic word in plain text")
            << u"say "_s + TextFormatting::italic(hello) + u"!"_s << qsizetype(5);
        // The mark after every character, the space included.
        QTest::newRow("struck through")
            << TextFormatting::combine(u"ab c"_s, u'\u0336') << qsizetype(4);
        QTest::newRow("underlined") << TextFormatting::combine(u"ab"_s, u'\u0332') << qsizetype(2);
        // A bold letter that also carries a strike mark still counts as one styled character.
        QTest::newRow("bold and struck through counts once")
            << TextFormatting::combine(TextFormatting::bold(u"ab"_s), u'\u0336') << qsizetype(2);
        QTest::newRow("both marks count once")
            << TextFormatting::combine(TextFormatting::combine(u"ab"_s, u'\u0336'), u'\u0332')
            << qsizetype(2);
        // An accent between the letter and the stroke does not split them: one styled character.
        QTest::newRow("accent before the mark") << u"e\u0301\u0336"_s << qsizetype(1);
        // Serif bold, pasted from elsewhere, is read out the same way.
        QTest::newRow("other mathematical alphabet") << u"\U0001D400\U0001D401"_s << qsizetype(2);
        // The joiner and the skin tone modifier are not style marks: 0.
        QTest::newRow("emoji with joiners are not styled")
            << u"\U0001F469\U0001F3FD\u200D\U0001F4BB"_s << qsizetype(0);
    }
    void countsStyledCharacters()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, styled);
        QCOMPARE(PostLength::styledCount(text), styled);
    }

    void styledHint_data()
    {
        QTest::addColumn<qsizetype>("styled");
        QTest::addColumn<QString>("hint");
        // Zero styled characters gives a null QString, so no hint is shown.
        QTest::newRow("none") << qsizetype(0) << QString();
        // For one character the hint uses the singular "character" and "it".
        QTest::newRow("one") << qsizetype(1)
                             << u"1 styled character: screen readers may spell it out, and "
                                "search may miss it."_s;
        QTest::newRow("twelve") << qsizetype(12)
                                << u"12 styled characters: screen readers may spell them out, "
                                   "and search may miss them."_s;
        // Larger counts use the plural and are grouped like the counter: 2,500.
        QTest::newRow("grouped") << qsizetype(2500)
                                 << u"2,500 styled characters: screen readers may spell them "
                                    "out, and search may miss them."_s;
    }
    void styledHint()
    {
        QFETCH(qsizetype, styled);
        QFETCH(QString, hint);
        QCOMPARE(PostLength::styledHint(styled), hint);
    }
};

// Runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestPostLength)
#include "tst_postlength.moc"
