#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// One language's dictionary: whether a word is spelt right, what it may have meant, and the
// user's own additions. Words are plain text (one word, no surrounding spaces). A checker is
// used from one thread at a time and may take a while per call (a dictionary lookup, a
// suggestion search): callers keep it off the main thread.
class SpellChecker {
public:
    virtual ~SpellChecker() = default;

    [[nodiscard]] virtual bool isCorrect(const QString &word) = 0;
    // The most likely intended words first; empty when there are none.
    [[nodiscard]] virtual QStringList suggestions(const QString &word) = 0;
    // Adds the word to the user's personal word list, which other applications share.
    virtual void addToPersonalDictionary(const QString &word) = 0;
    // Accepts the word until the checker is closed.
    virtual void ignore(const QString &word) = 0;
};

// Where checkers come from: the languages with a dictionary, and a checker for one of them.
// Used from one thread at a time, like the checkers it opens.
class SpellCheckBackend {
public:
    virtual ~SpellCheckBackend() = default;

    // Language tags such as "en_US", sorted, without duplicates.
    [[nodiscard]] virtual QStringList languages() = 0;
    // Nothing when the language has no dictionary.
    [[nodiscard]] virtual std::unique_ptr<SpellChecker> open(const QString &language) = 0;
};
