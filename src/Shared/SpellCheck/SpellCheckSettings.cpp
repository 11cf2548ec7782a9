/*
 * Stores the spell-check switch and the dictionary language as UTF-8 byte values under two keys in
 * UserDefaults, and reads them back on every query instead of caching them. Each setter skips the
 * write only when the value is unchanged and its key is already stored. It emits its change signal
 * when the value read before the write differs from the new one, whether or not the write reached
 * the disk.
 */
#include "SpellCheckSettings.h"

#include "UserDefaults.h"

namespace {

// These are the stored values of the enabled flag.
constexpr QByteArrayView on = "on";
constexpr QByteArrayView off = "off";

} // namespace

SpellCheckSettings::SpellCheckSettings(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{}

bool SpellCheckSettings::isEnabled() const
{
    // Anything but an explicit "off" (a missing or unreadable value included) leaves it on.
    return m_defaults.data(enabledKey) != off.toByteArray();
}

bool SpellCheckSettings::setEnabled(bool enabled)
{
    // A missing key is written even when it matches the default. For example, setEnabled(true) on
    // a fresh file stores "on" and emits nothing.
    if (enabled == isEnabled() && m_defaults.contains(enabledKey))
        return true;
    const bool changed = enabled != isEnabled();
    const bool written = m_defaults.setData(enabledKey, (enabled ? on : off).toByteArray());
    if (changed)
        emit enabledChanged();
    return written;
}

QString SpellCheckSettings::language() const
{
    // A missing key reads as an empty language.
    return QString::fromUtf8(m_defaults.data(languageKey).value_or(QByteArray()));
}

bool SpellCheckSettings::setLanguage(const QString &language)
{
    if (language == this->language() && m_defaults.contains(languageKey))
        return true;
    const bool changed = language != this->language();
    const bool written = m_defaults.setData(languageKey, language.toUtf8());
    if (changed)
        emit languageChanged();
    return written;
}
