#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QString>

class UserDefaults;

// The user's spell-check settings, kept in the settings file: whether the editor checks
// spelling (it does until switched off) and the dictionary's language (empty: the system's).
// Lives on the main thread.
class SpellCheckSettings : public QObject {
    Q_OBJECT

public:
    static constexpr QLatin1StringView enabledKey{"spellCheck.enabled"};
    static constexpr QLatin1StringView languageKey{"spellCheck.language"};

    // `defaults` must outlive the settings.
    explicit SpellCheckSettings(UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] bool isEnabled() const;
    // Each setter takes effect at once and says whether it also reached the disk; one that did
    // not is written again with the settings file's next write.
    bool setEnabled(bool enabled);
    [[nodiscard]] QString language() const;
    bool setLanguage(const QString &language);

Q_SIGNALS:
    void enabledChanged();
    void languageChanged();

private:
    UserDefaults &m_defaults;
};
