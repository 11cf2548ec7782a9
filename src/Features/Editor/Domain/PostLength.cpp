#include "PostLength.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// The Mathematical Alphanumeric Symbols block.
constexpr char32_t mathematicalFirst = 0x1D400;
constexpr char32_t mathematicalLast = 0x1D7FF;
constexpr char32_t strikethroughMark = 0x0336; // COMBINING LONG STROKE OVERLAY
constexpr char32_t underlineMark = 0x0332;     // COMBINING LOW LINE

// Numbers as the rest of the screen writes them, whatever the system's locale: "1,234".
QString grouped(qsizetype number)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qint64(number));
}

} // namespace

namespace PostLength {

qsizetype count(QStringView text)
{
    return text.trimmed().size();
}

QString countText(qsizetype count)
{
    if (isOverLimit(count))
        return overLimitText(count);
    return grouped(count) + u" / "_s + grouped(limit);
}

QString overLimitText(qsizetype count)
{
    const qsizetype over = count - limit;
    return grouped(over) + (over == 1 ? u" character"_s : u" characters"_s) +
           u" over LinkedIn's "_s + grouped(limit) + u"-character limit"_s;
}

qsizetype styledCount(QStringView text)
{
    qsizetype styled = 0;
    // Whether the character the iterator is in (a base and the marks after it) is counted.
    bool counted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t scalar = text[i].unicode();
        if (QChar::isHighSurrogate(scalar) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const bool isMark = scalar == strikethroughMark || scalar == underlineMark;
        const bool isStyledLetter = scalar >= mathematicalFirst && scalar <= mathematicalLast;
        if (!isMark && !QChar::isMark(scalar))
            counted = false;
        if ((isMark || isStyledLetter) && !counted) {
            ++styled;
            counted = true;
        }
    }
    return styled;
}

QString styledHint(qsizetype styledCount)
{
    if (styledCount <= 0)
        return {};
    if (styledCount == 1)
        return u"1 styled character: screen readers may spell it out, and search may miss it."_s;
    return grouped(styledCount) +
           u" styled characters: screen readers may spell them out, and search may miss them."_s;
}

} // namespace PostLength
