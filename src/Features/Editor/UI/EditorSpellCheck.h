#pragma once

#include "SpellCheckService.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Spell checking in the editor's text area: a wavy red underline under every misspelt word,
// and what its context menu needs (the word under the pointer, suggestions, replacing it).
//
// Only paragraphs that changed are looked at again (the highlighter's own rule), and looking
// is cheap: the words are split on the main thread, the dictionary is asked in the background
// by the service, and a paragraph whose words were not all known yet is underlined again when
// the answers arrive. The service starts (loads its dictionary) when the first word needs it.
//
// The word being typed is not underlined until the writer leaves it: a word is misspelt at
// almost every key on its way to being spelt right, and underlining it each time would flash
// a wave under every word typed (and lay its paragraph out twice per key). Typing is a
// keystroke's worth of text added or deleted in the focused text area with the caret left
// just after it and nothing selected. The word is underlined once the writer leaves it: the
// caret moves (a space or punctuation after it, an arrow key, a click), text gets selected,
// the text area loses the focus, an edit happens elsewhere, or typing pauses for a second.
// It is still looked up meanwhile, so its spelling menu opens as soon as it is asked for.
class EditorSpellCheck : public QSyntaxHighlighter {
    Q_OBJECT
    QML_ELEMENT

    // A TextArea or TextEdit holding plain text.
    Q_PROPERTY(QQuickItem *textArea READ textArea WRITE setTextArea NOTIFY textAreaChanged)
    Q_PROPERTY(SpellCheckService *service READ service WRITE setService NOTIFY serviceChanged)

public:
    explicit EditorSpellCheck(QObject *parent = nullptr);
    ~EditorSpellCheck() override;
    EditorSpellCheck(const EditorSpellCheck &) = delete;
    EditorSpellCheck &operator=(const EditorSpellCheck &) = delete;

    [[nodiscard]] QQuickItem *textArea() const { return m_textArea; }
    void setTextArea(QQuickItem *textArea);
    [[nodiscard]] SpellCheckService *service() const { return m_service; }
    void setService(SpellCheckService *service);

    // The misspelt word at `position` of the text (a caret just after it counts): "start" and
    // "length" in the text area's positions, "word" as checked; an empty map when there is
    // none.
    Q_INVOKABLE QVariantMap misspeltWordAt(int position) const;
    // Looks up what the misspelt word at `position` may have meant; suggestionsReady() follows
    // unless there is no misspelt word there.
    Q_INVOKABLE void requestSuggestions(int position);
    // Replaces the word checked as `word` at `start` with `suggestion` in the word's own style
    // (bold, italic, struck through, underlined), as one undo step. Nothing happens when the
    // text there has changed meanwhile.
    Q_INVOKABLE void replace(int start, int length, const QString &word, const QString &suggestion);
    Q_INVOKABLE void addToDictionary(const QString &word);
    Q_INVOKABLE void ignore(const QString &word);

    // How a misspelt word is marked.
    [[nodiscard]] static QTextCharFormat misspeltFormat();

Q_SIGNALS:
    void textAreaChanged();
    void serviceChanged();
    void suggestionsReady(int start, int length, const QString &word,
                          const QStringList &suggestions);

protected:
    void highlightBlock(const QString &text) override;

private Q_SLOTS:
    void caretMoved();

private:
    void answersArrived();
    void contentsChanging(int position, int charsRemoved, int charsAdded);
    // Ends this object's own connections to the text area and its document (the
    // highlighter's own stay).
    void disconnectTextArea();
    // The focused text area's caret is at `position` with nothing selected.
    [[nodiscard]] bool caretRestsAt(int position) const;
    // Judges the word that was being typed, if any.
    void finishTyping();

    QPointer<QQuickItem> m_textArea;
    QPointer<SpellCheckService> m_service;
    // Paragraphs with words the service had no answer for yet.
    QList<QTextBlock> m_waiting;
    // Where the last keystroke's worth of typing left the caret in the document; -1 when the
    // last edit was not typing or the caret has moved since. Every edit sets it again, so it
    // never needs moving along with the text.
    int m_typingAt = -1;
    // Ends the typing after a pause.
    QTimer m_typingPause;
};
