/*
 * Finds the words of a paragraph that a spell checker should see, and restyles a suggested
 * replacement to match the word it replaces. words splits the paragraph at white space and hands
 * each chunk to wordsOfChunk. That function skips hashtags, mentions and addresses, folds the
 * editor's styled letters back to plain ones through TextFormatting::plainScalar, and drops any
 * word that holds a digit. Each Word keeps its start and length in the paragraph as it stands,
 * style marks included, along with its plain, NFC-normalized spelling. restyled reads which styles
 * the original word carried and lays them on the replacement.
 */
#include "SpellCheckWords.h"

#include "TextFormatting.h"

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t curlyApostrophe = 0x2019;

// Returns the scalar at `at` and its width in units: a valid surrogate pair is one scalar of two
// units, and a lone surrogate comes back as it is, one unit wide.
char32_t scalarAt(QStringView text, qsizetype at, qsizetype *units)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text[at + 1]);
    }
    *units = 1;
    return c.unicode();
}

bool isStyleMark(char32_t scalar)
{
    return scalar == TextFormatting::strikethroughMark || scalar == TextFormatting::underlineMark;
}

bool isApostrophe(char32_t scalar)
{
    return scalar == u'\'' || scalar == curlyApostrophe;
}

// A chunk between white space that is an address, a hashtag or a mention: not prose. The
// characters that tell are never styled, so the chunk is looked at as it is.
bool isNotProse(QStringView chunk)
{
    return chunk.startsWith(u'#') || chunk.startsWith(u'@') || chunk.contains(u'@') ||
           chunk.contains(u"://"_s) || chunk.startsWith(u"www."_s, Qt::CaseInsensitive);
}

bool isBoldScalar(char32_t s)
{
    // Each range is a run of consecutive scalars from its first character: 26 for A–Z or a–z and
    // 10 for the digits.
    return (s >= TextFormatting::boldCapitalA && s < TextFormatting::boldCapitalA + 26) ||
           (s >= TextFormatting::boldSmallA && s < TextFormatting::boldSmallA + 26) ||
           (s >= TextFormatting::boldDigitZero && s < TextFormatting::boldDigitZero + 10);
}

bool isItalicScalar(char32_t s)
{
    return (s >= TextFormatting::italicCapitalA && s < TextFormatting::italicCapitalA + 26) ||
           (s >= TextFormatting::italicSmallA && s < TextFormatting::italicSmallA + 26);
}

// Splits one chunk (no white space in it) into words, appending those worth checking.
void wordsOfChunk(QStringView text, qsizetype chunkStart, qsizetype chunkEnd,
                  QList<SpellCheckWords::Word> &out)
{
    if (isNotProse(text.sliced(chunkStart, chunkEnd - chunkStart)))
        return;
    SpellCheckWords::Word word;
    bool inWord = false;
    bool hasDigit = false;
    // Where the word ended before a trailing apostrophe, which belongs to it only when a
    // letter follows.
    qsizetype pendingApostrophe = -1;
    const auto finish = [&] {
        if (inWord && !hasDigit && !word.plain.isEmpty()) {
            // Dictionaries list composed letters: "café" whether typed as é or e and an accent.
            word.plain = word.plain.normalized(QString::NormalizationForm_C);
            out.append(word);
        }
        inWord = false;
        hasDigit = false;
        pendingApostrophe = -1;
        word = {};
    };
    for (qsizetype at = chunkStart; at < chunkEnd;) {
        qsizetype units = 1;
        const char32_t scalar = scalarAt(text, at, &units);
        const char32_t folded = TextFormatting::plainScalar(scalar);
        // A strikethrough or underline mark stretches the word's span over itself but adds nothing
        // to the plain spelling.
        if (inWord && isStyleMark(scalar)) {
            word.length = at + units - word.start;
        } else if (QChar::isLetter(folded) || (inWord && QChar::isMark(folded))) {
            if (!inWord) {
                inWord = true;
                word.start = at;
            } else if (pendingApostrophe >= 0) {
                word.plain += u'\'';
                pendingApostrophe = -1;
            }
            word.plain += QString::fromUcs4(&folded, 1);
            word.length = at + units - word.start;
        } else if (QChar::isDigit(folded)) {
            if (!inWord) {
                inWord = true;
                word.start = at;
            }
            hasDigit = true;
            word.length = at + units - word.start;
        } else if (inWord && isApostrophe(scalar) && pendingApostrophe < 0) {
            pendingApostrophe = word.length;
        } else {
            // A waiting apostrophe is cut off the span, so "dogs'" ends as "dogs" with length 4.
            if (pendingApostrophe >= 0)
                word.length = pendingApostrophe;
            finish();
        }
        at += units;
    }
    if (pendingApostrophe >= 0)
        word.length = pendingApostrophe;
    finish();
}

} // namespace

namespace SpellCheckWords {

QList<Word> words(QStringView paragraph)
{
    QList<Word> found;
    qsizetype at = 0;
    while (at < paragraph.size()) {
        while (at < paragraph.size() && paragraph[at].isSpace())
            ++at;
        qsizetype end = at;
        while (end < paragraph.size() && !paragraph[end].isSpace())
            ++end;
        if (end > at)
            wordsOfChunk(paragraph, at, end, found);
        at = end;
    }
    return found;
}

QString restyled(QStringView original, const QString &replacement)
{
    bool bold = false;
    bool italic = false;
    bool struck = false;
    bool underlined = false;
    for (qsizetype at = 0; at < original.size();) {
        qsizetype units = 1;
        const char32_t scalar = scalarAt(original, at, &units);
        // One styled scalar or mark anywhere in the original is enough to style the whole
        // replacement.
        bold = bold || isBoldScalar(scalar);
        italic = italic || isItalicScalar(scalar);
        struck = struck || scalar == TextFormatting::strikethroughMark;
        underlined = underlined || scalar == TextFormatting::underlineMark;
        at += units;
    }
    // Bold wins when the word had both bold and italic letters; the marks go on afterwards,
    // strikethrough before underline.
    QString result = replacement;
    if (bold)
        result = TextFormatting::bold(result);
    else if (italic)
        result = TextFormatting::italic(result);
    if (struck)
        result = TextFormatting::combine(result, TextFormatting::strikethroughMark);
    if (underlined)
        result = TextFormatting::combine(result, TextFormatting::underlineMark);
    return result;
}

} // namespace SpellCheckWords
