/*
 * Estimates with QTextLayout where the feed folds a post and how tall its text stands on the
 * preview card. foldPosition trims the text and splits it into paragraphs at every line break. It
 * lays each paragraph out on its own and spends a budget of shownLines across them. lineBottom and
 * textHeight instead lay out the whole text as one layout, through cardText. All three share
 * wrappingOption, so the fold and the card wrap with the same rules and metrics.
 */
#include "SeeMoreFold.h"

#include <QTextLayout>
#include <QTextOption>

#include <limits>

namespace {

bool isLineBreak(QChar c)
{
    // U+2028 and U+2029 end a line just as LF and CR do, so paragraphs split at all four.
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The length of the line break at `at` (CR LF is one break of two units), 0 for none.
qsizetype lineBreakLength(const QString &text, qsizetype at)
{
    if (at >= text.size() || !isLineBreak(text[at]))
        return 0;
    // CR LF counts as one break, so "a\r\nb" gives the paragraphs "a" and "b" with no empty
    // paragraph between them.
    return text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
}

QTextOption wrappingOption()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    return option;
}

// Lays `paragraph` out at `width` in lines until `maxLines`; calls `onLine` with each line's
// end (in the paragraph) and height. Returns the number of lines made.
template<typename OnLine>
int layLines(const QString &paragraph, const QFont &font, qreal width, int maxLines, OnLine onLine)
{
    QTextLayout layout(paragraph, font);
    layout.setTextOption(wrappingOption());
    layout.setCacheEnabled(false);
    layout.beginLayout();
    int lines = 0;
    while (lines < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before onLine runs, since only then does the line know where its
        // text ends.
        line.setLineWidth(width);
        ++lines;
        onLine(line);
    }
    layout.endLayout();
    return lines;
}

// The card shows the text as one layout in which every line break is a line separator.
QString cardText(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        // QTextLayout ends a line at U+2028, so each LF becomes one; a CR is left as it is.
        if (c == u'\n')
            c = QChar::LineSeparator;
    }
    return shown;
}

} // namespace

namespace SeeMoreFold {

QFont feedFont(const QFont &bodyFont)
{
    QFont font = bodyFont;
    font.setPixelSize(feedPixelSize);
    return font;
}

std::optional<qsizetype> foldPosition(const QString &text, const QFont &font, qreal width)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Trimming first keeps leading or trailing blank lines from using up the shown lines or making
    // a fold.
    while (start < end && text[start].isSpace())
        ++start;
    while (end > start && text[end - 1].isSpace())
        --end;

    int linesLeft = shownLines;
    qsizetype paragraphStart = start;
    while (paragraphStart < end) {
        qsizetype paragraphEnd = paragraphStart;
        while (paragraphEnd < end && !isLineBreak(text[paragraphEnd]))
            ++paragraphEnd;
        const QString paragraph = text.sliced(paragraphStart, paragraphEnd - paragraphStart);
        qsizetype shownEnd = 0;
        const int lines = layLines(paragraph, font, width, linesLeft, [&](const QTextLine &line) {
            shownEnd = line.textStart() + line.textLength();
        });
        linesLeft -= lines;
        // The lines ran out inside this paragraph, so the fold falls at the first character that
        // did not fit, as a position in the whole text.
        if (linesLeft == 0 && shownEnd < paragraph.size())
            return paragraphStart + shownEnd;
        const qsizetype next = paragraphEnd + lineBreakLength(text, paragraphEnd);
        if (next >= end)
            return std::nullopt;
        // Example: three one-line paragraphs use up the budget. A fourth paragraph then makes the
        // fold at its first character, while text that ends after the third paragraph has already
        // returned nothing above.
        if (linesLeft == 0)
            return next;
        paragraphStart = next;
    }
    return std::nullopt;
}

std::optional<qreal> lineBottom(const QString &text, const QFont &font, qreal width,
                                qsizetype position)
{
    if (position < 0 || position >= text.size())
        return std::nullopt;
    qreal bottom = 0;
    std::optional<qreal> found;
    QTextLayout layout(cardText(text), font);
    layout.setTextOption(wrappingOption());
    layout.setCacheEnabled(false);
    layout.beginLayout();
    while (!found) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, bottom));
        bottom += line.height();
        // The first line whose end lies past `position` holds it, and its bottom is the sum of its
        // own height and the heights of all lines above it.
        if (position < line.textStart() + line.textLength())
            found = bottom;
    }
    layout.endLayout();
    return found;
}

qreal textHeight(const QString &text, const QFont &font, qreal width)
{
    qreal height = 0;
    layLines(cardText(text), font, width, std::numeric_limits<int>::max(),
             [&](const QTextLine &line) { height += line.height(); });
    return height;
}

} // namespace SeeMoreFold
