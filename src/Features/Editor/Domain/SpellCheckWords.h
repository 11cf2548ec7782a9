#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The words of a post as a spell checker should see them. Styled letters are checked like
// plain ones: the sans-serif bold and italic letters fold back to ASCII, and the strikethrough
// and underline marks are left out. Pure functions.
namespace SpellCheckWords {

// One word of a paragraph: where it stands (UTF-16 units, marks included) and its plain form.
struct Word {
    qsizetype start = 0;
    qsizetype length = 0;
    QString plain;

    friend bool operator==(const Word &, const Word &) = default;
};

// The words of `paragraph` worth checking: runs of letters (with their accents and the
// apostrophes between them; a curly apostrophe reads as a straight one). Left out are words
// with digits in them ("B2B", "2025"), hashtags, mentions, web and e-mail addresses.
[[nodiscard]] QList<Word> words(QStringView paragraph);

// `replacement` (plain text, a suggestion) in the style of `original`: sans-serif bold or
// italic when the original has such letters, each character struck through or underlined when
// the original carries those marks.
[[nodiscard]] QString restyled(QStringView original, const QString &replacement);

} // namespace SpellCheckWords
