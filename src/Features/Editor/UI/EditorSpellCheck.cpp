#include "EditorSpellCheck.h"

#include "SpellCheckService.h"
#include "SpellCheckWords.h"

#include <QFutureWatcher>
#include <QQuickTextDocument>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// The word of `block` that holds `offset` (a caret just after it counts).
std::optional<SpellCheckWords::Word> wordAt(const QTextBlock &block, qsizetype offset)
{
    const auto words = SpellCheckWords::words(block.text());
    for (const auto &word : words) {
        if (offset >= word.start && offset <= word.start + word.length)
            return word;
    }
    return std::nullopt;
}

// At most this many UTF-16 units added by one edit count as typing: a letter (two units for a
// styled one, more with a combining mark).
constexpr int typingUnits = 4;

// How long typing may pause before the word it left is underlined.
constexpr std::chrono::milliseconds typingPause{1000};

} // namespace

EditorSpellCheck::EditorSpellCheck(QObject *parent)
    : QSyntaxHighlighter(parent)
{
    m_typingPause.setSingleShot(true);
    m_typingPause.setInterval(typingPause);
    connect(&m_typingPause, &QTimer::timeout, this, &EditorSpellCheck::finishTyping);
}

EditorSpellCheck::~EditorSpellCheck()
{
    // The highlighter's own destructor takes its formats off the document, an edit whose
    // signal must not reach this object's slots once this part of it is gone.
    disconnectTextArea();
}

void EditorSpellCheck::disconnectTextArea()
{
    if (m_textArea)
        disconnect(m_textArea, nullptr, this, nullptr);
    if (document())
        disconnect(document(), &QTextDocument::contentsChange, this,
                   &EditorSpellCheck::contentsChanging);
}

void EditorSpellCheck::setTextArea(QQuickItem *textArea)
{
    if (m_textArea == textArea)
        return;
    disconnectTextArea();
    m_textArea = textArea;
    auto *quickDocument =
        textArea ? textArea->property("textDocument").value<QQuickTextDocument *>() : nullptr;
    QTextDocument *doc = quickDocument ? quickDocument->textDocument() : nullptr;
    m_waiting.clear();
    m_typingAt = -1;
    // Connected before the highlighter connects its own: each edit is known as typing or not
    // before its paragraphs are highlighted.
    if (doc)
        connect(doc, &QTextDocument::contentsChange, this, &EditorSpellCheck::contentsChanging);
    if (textArea) {
        connect(textArea, SIGNAL(cursorPositionChanged()), this, SLOT(caretMoved()));
        connect(textArea, SIGNAL(selectedTextChanged()), this, SLOT(caretMoved()));
        connect(textArea, SIGNAL(activeFocusChanged(bool)), this, SLOT(caretMoved()));
    }
    setDocument(doc);
    emit textAreaChanged();
}

void EditorSpellCheck::setService(SpellCheckService *service)
{
    if (m_service == service)
        return;
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    m_service = service;
    if (m_service) {
        connect(m_service, &SpellCheckService::wordsChecked, this,
                &EditorSpellCheck::answersArrived);
        // A new dictionary, or checking switched off or on: every underline is looked at again.
        connect(m_service, &SpellCheckService::reset, this, [this] {
            m_waiting.clear();
            rehighlight();
        });
    }
    m_waiting.clear();
    if (document())
        rehighlight();
    emit serviceChanged();
}

QTextCharFormat EditorSpellCheck::misspeltFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(QColor(0xd7, 0x26, 0x1e));
    return format;
}

void EditorSpellCheck::contentsChanging(int position, int charsRemoved, int charsAdded)
{
    // Where the word typed before this edit now is: a paragraph other than this edit's is
    // judged once the edit has been handled (this edit's own are highlighted anyway).
    int previous = std::exchange(m_typingAt, -1);
    if (previous >= position + charsRemoved)
        previous += charsAdded - charsRemoved;
    else if (previous >= position)
        previous = -1;
    if (charsRemoved + charsAdded > 0 && charsAdded <= typingUnits &&
        caretRestsAt(position + charsAdded)) {
        m_typingAt = position + charsAdded;
        m_typingPause.start();
    } else {
        m_typingPause.stop();
    }
    QTextDocument *doc = document();
    if (previous < 0 || !doc)
        return;
    const QTextBlock left = doc->findBlock(previous);
    if (left.isValid() && (m_typingAt < 0 || doc->findBlock(m_typingAt) != left)) {
        // Queued: the document is still in the middle of this edit. The paragraph is found
        // again by its position then, as later edits in the same turn may have moved it.
        QMetaObject::invokeMethod(
            this,
            [this, doc = QPointer(doc), at = left.position()] {
                if (doc && doc == document())
                    rehighlightBlock(doc->findBlock(at));
            },
            Qt::QueuedConnection);
    }
}

bool EditorSpellCheck::caretRestsAt(int position) const
{
    return m_textArea && m_textArea->hasActiveFocus() &&
           m_textArea->property("cursorPosition").toInt() == position &&
           m_textArea->property("selectionStart") == m_textArea->property("selectionEnd");
}

void EditorSpellCheck::caretMoved()
{
    if (m_typingAt >= 0 && !caretRestsAt(m_typingAt))
        finishTyping();
}

void EditorSpellCheck::finishTyping()
{
    m_typingPause.stop();
    const int at = std::exchange(m_typingAt, -1);
    if (document() && at >= 0)
        rehighlightBlock(document()->findBlock(at));
}

void EditorSpellCheck::highlightBlock(const QString &text)
{
    if (!m_service)
        return;
    const auto words = SpellCheckWords::words(text);
    if (words.isEmpty())
        return;
    if (!m_service->isLoaded())
        m_service->start();
    if (!m_service->isEnabled())
        return;
    // The word being typed, if it is in this paragraph: looked up, not underlined.
    const qsizetype caret = m_typingAt - currentBlock().position();
    const bool typingHere = m_typingAt >= 0 && caret >= 0 && caret <= text.size();
    QStringList unknown;
    const QTextCharFormat misspelt = misspeltFormat();
    for (const auto &word : words) {
        const bool beingTyped =
            typingHere && caret >= word.start && caret <= word.start + word.length;
        const auto correct = m_service->isCorrect(word.plain);
        if (!correct && beingTyped)
            m_service->check({word.plain}); // for its spelling menu; nothing waits for it
        else if (!correct)
            unknown << word.plain;
        else if (!*correct && !beingTyped)
            setFormat(int(word.start), int(word.length), misspelt);
    }
    if (!unknown.isEmpty()) {
        const QTextBlock block = currentBlock();
        if (!m_waiting.contains(block))
            m_waiting << block;
        m_service->check(unknown);
    }
}

void EditorSpellCheck::answersArrived()
{
    const QList<QTextBlock> waiting = std::exchange(m_waiting, {});
    for (const QTextBlock &block : waiting) {
        if (block.isValid() && block.document() == document())
            rehighlightBlock(block);
    }
}

QVariantMap EditorSpellCheck::misspeltWordAt(int position) const
{
    if (!m_service || !document())
        return {};
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return {};
    const auto word = wordAt(block, position - block.position());
    if (!word || m_service->isCorrect(word->plain) != std::optional<bool>(false))
        return {};
    return {
        {u"start"_s, int(block.position() + word->start)},
        {u"length"_s, int(word->length)},
        {u"word"_s, word->plain},
    };
}

void EditorSpellCheck::requestSuggestions(int position)
{
    const QVariantMap word = misspeltWordAt(position);
    if (word.isEmpty())
        return;
    const int start = word[u"start"_s].toInt();
    const int length = word[u"length"_s].toInt();
    const QString plain = word[u"word"_s].toString();
    auto *watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this,
            [this, watcher, start, length, plain] {
                watcher->deleteLater();
                emit suggestionsReady(start, length, plain, watcher->result());
            });
    watcher->setFuture(m_service->suggestions(plain));
}

void EditorSpellCheck::replace(int start, int length, const QString &word,
                               const QString &suggestion)
{
    QTextDocument *doc = document();
    if (!doc || suggestion.isEmpty())
        return;
    const QTextBlock block = doc->findBlock(start);
    const auto found = block.isValid() ? wordAt(block, start - block.position()) : std::nullopt;
    if (!found || block.position() + found->start != start || found->length != length ||
        found->plain != word)
        return;
    QTextCursor cursor(doc);
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    const QString original = cursor.selectedText();
    cursor.beginEditBlock();
    cursor.insertText(SpellCheckWords::restyled(original, suggestion));
    cursor.endEditBlock();
}

void EditorSpellCheck::addToDictionary(const QString &word)
{
    if (m_service)
        m_service->addToDictionary(word);
    rehighlight();
}

void EditorSpellCheck::ignore(const QString &word)
{
    if (m_service)
        m_service->ignore(word);
    rehighlight();
}
