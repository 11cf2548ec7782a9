#pragma once

#include "SpellChecker.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class SpellCheckSettings;

// Spell checking for the editor, off the main thread. The dictionary is opened, and every word
// checked, on one background thread (a dictionary is used by one thread at a time); the main
// thread only asks and keeps the answers, so typing never waits for a dictionary.
//
// Nothing is loaded until start(): then the languages with a dictionary are listed and the
// chosen one (the settings' language, else the system's) is opened in the background.
// isCorrect() answers from the words checked so far; check() sends the unknown ones to the
// background, and wordsChecked() says when answers arrived. A change of language, or
// switching checking off or on, drops every answer and emits reset(). Lives on the main thread.
class SpellCheckService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The spell-check service is made by the application")

    // The user's switch, kept in the settings file.
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY stateChanged)
    // Switched on and a dictionary is open.
    Q_PROPERTY(bool isActive READ isActive NOTIFY stateChanged)
    // The open dictionary's language tag ("en_US"); empty while none is open.
    Q_PROPERTY(QString language READ language NOTIFY stateChanged)
    // The languages with a dictionary, known once loading has listed them.
    Q_PROPERTY(QStringList languages READ languages NOTIFY stateChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY stateChanged)

public:
    // `settings` must outlive the service. `systemLanguages` are the system's languages in
    // order of preference (QLocale::uiLanguages()).
    SpellCheckService(SpellCheckSettings &settings, std::unique_ptr<SpellCheckBackend> backend,
                      QStringList systemLanguages, QObject *parent = nullptr);
    // Waits for the background work that is running to finish.
    ~SpellCheckService() override;

    // Starts loading in the background; later calls do nothing.
    Q_INVOKABLE void start();
    // Until release(), start() and a change of language only note that a dictionary is wanted,
    // and release() opens it: the application holds the service while its window draws its
    // first frame, so that reading a dictionary does not compete with it.
    void hold();
    void release();

    [[nodiscard]] bool isEnabled() const;
    void setEnabled(bool enabled);
    // Keeps `language` (a tag from `languages`) as the user's choice and opens its dictionary.
    Q_INVOKABLE void chooseLanguage(const QString &language);
    // "English (United States)" for "en_US".
    Q_INVOKABLE static QString languageName(const QString &language);
    [[nodiscard]] bool isActive() const;
    [[nodiscard]] QString language() const { return m_language; }
    [[nodiscard]] QStringList languages() const { return m_languages; }
    [[nodiscard]] bool isLoaded() const { return m_isLoaded; }

    // The answer for `word` so far: nothing while it has not been checked (or nothing is
    // active).
    [[nodiscard]] std::optional<bool> isCorrect(const QString &word) const;
    // Checks in the background the words that have no answer yet; wordsChecked() follows.
    void check(const QStringList &words);
    // What the user may have meant; empty when nothing is active.
    [[nodiscard]] QFuture<QStringList> suggestions(const QString &word);
    // The word counts as correct from now on: added to the personal word list, or accepted
    // until the program ends.
    void addToDictionary(const QString &word);
    void ignore(const QString &word);

Q_SIGNALS:
    void stateChanged();
    // New answers are known.
    void wordsChecked();
    // Every earlier answer is void.
    void reset();

private:
    struct Worker;
    struct Opened {
        QStringList languages;
        QString language;
        bool isOpen = false;
    };

    void open();
    // Opens the dictionary now, or on release() while held.
    void openWhenFree();
    void flushQueued();
    void accept(const QString &word);

    SpellCheckSettings &m_settings;
    QStringList m_systemLanguages;
    std::shared_ptr<Worker> m_worker;
    bool m_started = false;
    bool m_held = false;
    bool m_openOnRelease = false;
    bool m_isLoaded = false;
    bool m_isOpen = false;
    QString m_language;
    QStringList m_languages;
    // Bumped whenever the answers so far become void; answers of an older one are dropped.
    int m_generation = 0;
    QHash<QString, bool> m_answers;
    QSet<QString> m_pending;
    QStringList m_queued;
    bool m_flushScheduled = false;
    // Declared last, so it is destroyed (waiting for its thread) before anything it reaches.
    QThreadPool m_pool;
};
