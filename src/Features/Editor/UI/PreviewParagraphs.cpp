#include "PreviewParagraphs.h"

#include <QHash>

namespace {

// Within a paragraph of many lines, about one line in this many ends a row.
constexpr size_t linesPerRow = 4;

} // namespace

QStringList PreviewParagraphs::rows(const QString &text)
{
    QStringList rows;
    qsizetype rowStart = 0;
    qsizetype lineStart = 0;
    for (qsizetype lineEnd = text.indexOf(u'\n'); lineEnd >= 0;
         lineEnd = text.indexOf(u'\n', lineStart)) {
        const QStringView line = QStringView(text).sliced(lineStart, lineEnd - lineStart);
        // A blank line is a row of its own, as is each paragraph of a post; a paragraph of
        // many lines is cut further after each line whose hash says so. Whether a line ends its
        // row depends on that line and the next alone, so an edit moves no row boundary but
        // around its own line.
        const bool blankNext = lineEnd + 1 >= text.size() || text[lineEnd + 1] == u'\n';
        if (line.isEmpty() || blankNext || qHash(line, size_t(0)) % linesPerRow == 0) {
            rows.append(text.sliced(rowStart, lineEnd - rowStart));
            rowStart = lineEnd + 1;
        }
        lineStart = lineEnd + 1;
    }
    rows.append(text.sliced(rowStart));
    return rows;
}

PreviewParagraphs::Change PreviewParagraphs::change(const QStringList &from, const QStringList &to)
{
    const qsizetype shorter = qMin(from.size(), to.size());
    qsizetype start = 0;
    while (start < shorter && from[start] == to[start])
        ++start;
    qsizetype end = 0;
    while (end < shorter - start && from[from.size() - 1 - end] == to[to.size() - 1 - end])
        ++end;
    return {start, from.size() - start - end, to.size() - start - end};
}

void PreviewParagraphs::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    QStringList paragraphs = rows(text);
    const Change rows = change(m_paragraphs, paragraphs);
    // Rows present on both sides change in place; the rest come or go.
    const qsizetype changed = qMin(rows.removed, rows.inserted);
    for (qsizetype i = rows.start; i < rows.start + changed; ++i)
        m_paragraphs[i] = paragraphs[i];
    if (changed > 0)
        emit dataChanged(index(int(rows.start)), index(int(rows.start + changed - 1)),
                         {ParagraphRole});
    const qsizetype at = rows.start + changed;
    if (rows.removed > changed) {
        beginRemoveRows({}, int(at), int(rows.start + rows.removed - 1));
        m_paragraphs.remove(at, rows.removed - changed);
        endRemoveRows();
    } else if (rows.inserted > changed) {
        beginInsertRows({}, int(at), int(rows.start + rows.inserted - 1));
        m_paragraphs.insert(at, rows.inserted - changed, QString());
        for (qsizetype i = at; i < rows.start + rows.inserted; ++i)
            m_paragraphs[i] = paragraphs[i];
        endInsertRows();
    }
    emit textChanged();
}

int PreviewParagraphs::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_paragraphs.size());
}

QVariant PreviewParagraphs::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != ParagraphRole)
        return {};
    return m_paragraphs[index.row()];
}

QHash<int, QByteArray> PreviewParagraphs::roleNames() const
{
    return {{ParagraphRole, "paragraph"}};
}
