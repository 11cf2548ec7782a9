/*
 * Tests how the spell checker splits a paragraph into words and puts a chosen suggestion back into
 * styled text. For each word, words returns its start and length in UTF-16 units of the paragraph
 * as written, plus the plain text the dictionary sees. In that plain text, styled letters are
 * folded to plain ones, style marks are dropped and accents are composed. Words with digits,
 * hashtags, mentions and addresses yield nothing. restyled gives the suggestion the style of the
 * word it replaces.
 */
#include "SpellCheckWords.h"
#include "TextFormatting.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Word = SpellCheckWords::Word;
using Words = QList<Word>;

// Registers Word so that lists of words can be a table column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Word)

namespace QTest {
// QTest frees the returned string with delete[], so the text is copied with qstrdup; a word prints
// as {start, length, "plain"} in failure messages.
template<> char *toString(const Word &word)
{
    return qstrdup(
        qPrintable(u"{%1, %2, \"%3\"}"_s.arg(word.start).arg(word.length).arg(word.plain)));
}
} // namespace QTest

class TestSpellCheckWords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What the checker sees of a paragraph, and where each word stands in it.
    void wordsOfAParagraph_data()
    {
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<Words>("words");

        const QString bold = TextFormatting::bold(u"Helo"_s);
        const QString italic = TextFormatting::italic(u"wrld"_s);
        const QString struck =
            TextFormatting::combine(u"tset"_s, TextFormatting::strikethroughMark);
        const QString underlined =
            TextFormatting::combine(TextFormatting::bold(u"ab"_s), TextFormatting::underlineMark);

        QTest::newRow("empty") << QString() << Words{};
        QTest::newRow("plain words and punctuation")
            << u"Hello, wrold!"_s << Words{{0, 5, u"Hello"_s}, {7, 5, u"wrold"_s}};
        QTest::newRow("bold letters fold to plain")
            << u"Say "_s + bold << Words{{0, 3, u"Say"_s}, {4, 8, u"Helo"_s}};
        QTest::newRow("italic after bold")
            << bold + u" "_s + italic << Words{{0, 8, u"Helo"_s}, {9, 8, u"wrld"_s}};
        // The marks belong to the word but not to what is checked; the mark after the last
        // letter is the word's too, the one after the space is not.
        QTest::newRow("struck through") << struck << Words{{0, 8, u"tset"_s}};
        // a, mark, b, mark fill units 0 to 3. The space at 4 and its mark at 5 belong to no word,
        // and "cd" starts at 6.
        QTest::newRow("struck through phrase")
            << TextFormatting::combine(u"ab cd"_s, TextFormatting::strikethroughMark)
            << Words{{0, 4, u"ab"_s}, {6, 4, u"cd"_s}};
        // Bold a (2), a mark (1), bold b (2) and a mark (1) make 6 units.
        QTest::newRow("bold and underlined") << underlined << Words{{0, 6, u"ab"_s}};
        // The typographic apostrophe becomes the ASCII one in the plain text, and both kinds stay
        // inside a word.
        QTest::newRow("apostrophes inside a word")
            << u"don't can\u2019t"_s << Words{{0, 5, u"don't"_s}, {6, 5, u"can't"_s}};
        // Apostrophes at a word's edge are quotes: "quoted" starts at 1, and "writers" at 9 loses
        // its trailing one.
        QTest::newRow("quotes around a word")
            << u"'quoted' writers'"_s << Words{{1, 6, u"quoted"_s}, {9, 7, u"writers"_s}};
        // "cafe" plus a combining acute is 5 units, and its plain text is the composed é, the same
        // as the precomposed word.
        QTest::newRow("accents composed for the dictionary")
            << u"caf\u00E9 cafe\u0301"_s << Words{{0, 4, u"caf\u00E9"_s}, {5, 5, u"caf\u00E9"_s}};
        // B2B, 2025 and bold Q4 yield nothing, leaving "in" at 4 and "and" at 12.
        QTest::newRow("words with digits are left alone")
            << u"B2B in 2025 and "_s + TextFormatting::bold(u"Q4"_s)
            << Words{{4, 2, u"in"_s}, {12, 3, u"and"_s}};
        // The skipped tokens and their spaces take 8 + 5 + 19 + 15 + 7 = 54 units, so "ok" starts
        // at 54.
        QTest::newRow("hashtags, mentions and addresses are left alone")
            << u"#writng @ada https://exmple.com www.exmple.com a@b.cm ok"_s
            << Words{{54, 2, u"ok"_s}};
        // The hyphen at 4 and the two-unit emoji at 9 to 10 split the text: "well" at 0, "knwn" at
        // 5, "idea" at 11.
        QTest::newRow("hyphens and emoji split words")
            << u"well-knwn\U0001F44Bidea"_s
            << Words{{0, 4, u"well"_s}, {5, 4, u"knwn"_s}, {11, 4, u"idea"_s}};
        // Cyrillic letters form a word just as Latin ones do.
        QTest::newRow("other scripts") << u"\u041F\u0440\u0438\u0432\u0435\u0442"_s
                                       << Words{{0, 6, u"\u041F\u0440\u0438\u0432\u0435\u0442"_s}};
    }
    void wordsOfAParagraph()
    {
        QFETCH(QString, paragraph);
        QFETCH(Words, words);
        QCOMPARE(SpellCheckWords::words(paragraph), words);
    }

    // A chosen suggestion takes the style of the word it replaces.
    void replacementKeepsTheStyle_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("result");

        const QString word = u"world"_s;
        // An unstyled original returns the suggestion unchanged.
        QTest::newRow("plain") << u"wrold"_s << word << word;
        QTest::newRow("bold") << TextFormatting::bold(u"wrold"_s) << word
                              << TextFormatting::bold(word);
        QTest::newRow("italic") << TextFormatting::italic(u"wrold"_s) << word
                                << TextFormatting::italic(word);
        QTest::newRow("struck through")
            << TextFormatting::combine(u"wrold"_s, TextFormatting::strikethroughMark) << word
            << TextFormatting::combine(word, TextFormatting::strikethroughMark);
        QTest::newRow("bold and underlined")
            << TextFormatting::combine(TextFormatting::bold(u"wrold"_s),
                                       TextFormatting::underlineMark)
            << word
            << TextFormatting::combine(TextFormatting::bold(word), TextFormatting::underlineMark);
        // The suggestion's apostrophe is kept, so the result equals bold applied to the whole
        // suggestion.
        QTest::newRow("an apostrophe in the suggestion")
            << TextFormatting::bold(u"dont"_s) << u"don't"_s << TextFormatting::bold(u"don't"_s);
    }
    void replacementKeepsTheStyle()
    {
        QFETCH(QString, original);
        QFETCH(QString, replacement);
        QFETCH(QString, result);
        // The original is the styled word as written and the replacement is a plain suggestion.
        QCOMPARE(SpellCheckWords::restyled(original, replacement), result);
    }
};

QTEST_APPLESS_MAIN(TestSpellCheckWords)
#include "tst_spellcheckwords.moc"
