#pragma once

#include "AIAPIKeyStore.h"
#include "AISettings.h"

#include <QCoroTask>
#include <QLatin1StringView>
#include <QObject>
#include <QString>

#include <optional>

// The user's AI API key as the settings screen edits it and the rewrite reads it, with the
// outcome of the last save. Lives on the main thread. Typing changes only `apiKey`; the key
// store is written by save() and clearAccountDeletionData() alone. Restoring reads the stored
// key: until it arrives isLoading() is true, and a key typed, saved or cleared meanwhile wins
// over it. While a save runs isSaving() is true.
class AISettingsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool hasStatusMessage READ hasStatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)

public:
    static constexpr QLatin1StringView savedMessage{"AI settings saved."};
    static constexpr QLatin1StringView saveFailedMessage{"AI key could not be saved."};

    // When the stored key is read: as the store is built, or at the first restoreStored().
    enum class Restore { atOnce, whenAsked };

    // Starts with an empty key and loads the stored one, untrimmed, when `when` says.
    // `keyStore` must outlive the store.
    explicit AISettingsStore(AIAPIKeyStore &keyStore, Restore when = Restore::atOnce,
                             QObject *parent = nullptr);

    // Starts reading the stored key, unless it was started already or a key was typed, saved
    // or cleared meanwhile (which the stored one would not replace).
    void restoreStored();

    [[nodiscard]] QString apiKey() const { return m_apiKey; }
    void setApiKey(const QString &apiKey);

    // The result of the last save; empty and hasStatusMessage() false before the first.
    [[nodiscard]] QString statusMessage() const { return m_statusMessage.value_or(QString()); }
    [[nodiscard]] bool hasStatusMessage() const { return m_statusMessage.has_value(); }

    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] bool isSaving() const { return m_savesRunning > 0; }

    // The key as it stands now, untrimmed.
    [[nodiscard]] AISettings current() const { return {m_apiKey}; }

    // Trims the key (the field shows the trimmed text at once), then stores it, or removes
    // the stored key when nothing is left, and reports the outcome in statusMessage when the
    // key store has answered.
    Q_INVOKABLE void save();

    // Empties the field at once; the task completes when the stored key is removed. The
    // message stays as it was.
    QCoro::Task<> clearAccountDeletionData();

Q_SIGNALS:
    void apiKeyChanged();
    void statusMessageChanged();
    void isLoadingChanged();
    void isSavingChanged();

private:
    QCoro::Task<> restore();
    QCoro::Task<> store(QString key);
    // The key no longer comes from the stored one: a later arrival is ignored.
    void stopLoading();
    void assignApiKey(const QString &apiKey);
    void assignStatusMessage(std::optional<QString> message);

    AIAPIKeyStore &m_keyStore;
    QString m_apiKey;
    std::optional<QString> m_statusMessage;
    bool m_isLoading = true;
    bool m_isRestoring = false;
    int m_savesRunning = 0;
};
