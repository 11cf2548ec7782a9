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

} // namespace

EditorSpellCheck::EditorSpellCheck(QObject *parent)
    : QSyntaxHighlighter(parent)
{}

void EditorSpellCheck::setTextArea(QQuickItem *textArea)
{
    if (m_textArea == textArea)
        return;
    m_textArea = textArea;
    auto *quickDocument =
        textArea ? textArea->property("textDocument").value<QQuickTextDocument *>() : nullptr;
    m_waiting.clear();
    setDocument(quickDocument ? quickDocument->textDocument() : nullptr);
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
    QStringList unknown;
    const QTextCharFormat misspelt = misspeltFormat();
    for (const auto &word : words) {
        const auto correct = m_service->isCorrect(word.plain);
        if (!correct)
            unknown << word.plain;
        else if (!*correct)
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
