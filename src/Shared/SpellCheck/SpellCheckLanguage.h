#pragma once

#include <QString>
#include <QStringList>

// Spell-check language tags ("en_US", as dictionaries name themselves) and how they are shown.
namespace SpellCheckLanguage {

// The dictionary to use when the user has chosen none: for the first of `preferred` (the
// system's languages in order, as QLocale::uiLanguages() gives them, "en-US" or "en_US") that
// has one, its exact dictionary or else one for the same language in another region; else
// American English, else the first available; empty when nothing is available.
[[nodiscard]] QString preferred(const QStringList &preferred, const QStringList &available);

// "English (United States)"; a tag that names no known language is shown as it is.
[[nodiscard]] QString displayName(const QString &tag);

} // namespace SpellCheckLanguage
