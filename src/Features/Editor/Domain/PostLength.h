#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

// How long a post is, counted the way the strictest usual count does it: the text trimmed of
// white space and line breaks at both ends (as it is sent), in UTF-16 code units. A styled
// sans-serif letter takes two units, so a post this count accepts is never refused for its
// length. Pure functions; the counts are O(n) and cheap enough to run on every key.
namespace PostLength {

// LinkedIn's limit for the text of a post.
inline constexpr qsizetype limit = 3000;
// From here on the count line takes its warning colour.
inline constexpr qsizetype warningThreshold = 2700;

// UTF-16 code units of `text` trimmed at both ends.
[[nodiscard]] qsizetype count(QStringView text);

[[nodiscard]] inline bool isNearLimit(qsizetype count)
{
    return count >= warningThreshold;
}
[[nodiscard]] inline bool isOverLimit(qsizetype count)
{
    return count > limit;
}

// "1,234 / 3,000" within the limit; above it "N characters over LinkedIn's 3,000-character
// limit" (the text the publish refusal shows too).
[[nodiscard]] QString countText(qsizetype count);
[[nodiscard]] QString overLimitText(qsizetype count);

// Characters that assistive technology and search read as mathematical symbols or marks:
// letters and digits of the mathematical alphanumeric alphabets (the editor's bold and italic,
// and others pasted in), and characters carrying the strikethrough or underline mark. A
// character is counted once, however many of these it has.
[[nodiscard]] qsizetype styledCount(QStringView text);

// "12 styled characters: screen readers may spell them out, and search may miss them.";
// empty for none.
[[nodiscard]] QString styledHint(qsizetype styledCount);

} // namespace PostLength
