#include "SpellCheckLanguage.h"

#include <QLocale>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString tagOf(QString language)
{
    language.replace(u'-', u'_');
    // "en_US.UTF-8" and "de_DE@euro" name the same dictionaries as "en_US" and "de_DE".
    const qsizetype cut = language.indexOf(QRegularExpression(u"[.@]"_s));
    return cut < 0 ? language : language.first(cut);
}

QString languageOf(const QString &tag)
{
    return tag.section(u'_', 0, 0);
}

} // namespace

namespace SpellCheckLanguage {

QString preferred(const QStringList &preferred, const QStringList &available)
{
    // The user's order comes first: a dictionary for the first language in another region
    // serves them better than an exact one for a language they rank lower.
    for (const QString &language : preferred) {
        const QString tag = tagOf(language);
        for (const QString &candidate : available) {
            if (candidate.compare(tag, Qt::CaseInsensitive) == 0)
                return candidate;
        }
        const QString wanted = languageOf(tag);
        for (const QString &candidate : available) {
            if (!wanted.isEmpty() &&
                languageOf(candidate).compare(wanted, Qt::CaseInsensitive) == 0)
                return candidate;
        }
    }
    if (available.contains(u"en_US"_s))
        return u"en_US"_s;
    return available.isEmpty() ? QString() : available.first();
}

QString displayName(const QString &tag)
{
    const QLocale locale(tag);
    if (locale.language() == QLocale::C || languageOf(tag) != languageOf(locale.name()))
        return tag;
    QString name = QLocale::languageToString(locale.language());
    if (tag.contains(u'_'))
        name += u" ("_s + QLocale::territoryToString(locale.territory()) + u')';
    // Dictionaries with a variant of their own ("de_DE_frami") keep their tag in view.
    if (tag != locale.name() && tag != languageOf(locale.name()))
        name += u" ["_s + tag + u']';
    return name;
}

} // namespace SpellCheckLanguage
