#pragma once

#include <QFont>
#include <QString>

#include <optional>

// Where LinkedIn's feed folds a post: it shows the first three rendered lines of the trimmed
// text and hides the rest behind "…see more". The fold is estimated by laying the text out
// with real font metrics at the feed's text width; blank lines count as lines. Pure functions
// of the text, the font and the width (they need a QGuiApplication for the fonts, nothing else).
namespace SeeMoreFold {

inline constexpr int shownLines = 3;
// The feed's text column on a desktop and on a phone, and the size it sets posts in.
inline constexpr qreal desktopWidth = 552;
inline constexpr qreal phoneWidth = 343;
inline constexpr int feedPixelSize = 14;

// `bodyFont` at the feed's size.
[[nodiscard]] QFont feedFont(const QFont &bodyFont);

// The position in `text` (UTF-16 units) of the first character the feed hides, laid out in
// `font` at `width`; nothing when every line shows. White space and line breaks at either end
// are not part of the post, so they neither count as lines nor make a fold. Lines end at LF,
// CR LF, CR, U+2028 and U+2029; within a line the text wraps at word boundaries, and a word
// wider than the line breaks anywhere.
[[nodiscard]] std::optional<qsizetype> foldPosition(const QString &text, const QFont &font,
                                                    qreal width);

// Where the line that holds `position` ends (its bottom edge, from the top of the text) when
// `text` is laid out the way the preview card lays it out: plain text in `font`, wrapped at
// `width`, design metrics, line feeds as line breaks. Nothing when `position` is outside the
// text.
[[nodiscard]] std::optional<qreal> lineBottom(const QString &text, const QFont &font, qreal width,
                                              qsizetype position);

// The height of `text` laid out as the card lays it out.
[[nodiscard]] qreal textHeight(const QString &text, const QFont &font, qreal width);

} // namespace SeeMoreFold
