#include "WavyUnderlines.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

constexpr qreal waveLength = 4;
constexpr qreal waveHeight = 1.5;

} // namespace

WavyUnderlines::WavyUnderlines(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void WavyUnderlines::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    if (m_document && m_document->textDocument())
        disconnect(m_document->textDocument(), nullptr, this, nullptr);
    m_document = document;
    if (QTextDocument *doc = m_document ? m_document->textDocument() : nullptr) {
        connect(doc->documentLayout(), &QAbstractTextDocumentLayout::update, this,
                &WavyUnderlines::scheduleGather);
        connect(doc, &QTextDocument::contentsChanged, this, &WavyUnderlines::scheduleGather);
    }
    scheduleGather();
    emit documentChanged();
}

void WavyUnderlines::scheduleGather()
{
    if (m_gatherScheduled)
        return;
    m_gatherScheduled = true;
    QMetaObject::invokeMethod(this, &WavyUnderlines::gather, Qt::QueuedConnection);
}

void WavyUnderlines::gather()
{
    m_gatherScheduled = false;
    QList<Line> lines;
    QTextDocument *doc = m_document ? m_document->textDocument() : nullptr;
    for (QTextBlock block = doc ? doc->begin() : QTextBlock(); block.isValid();
         block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout || layout->formats().isEmpty())
            continue;
        const QPointF origin = doc->documentLayout()->blockBoundingRect(block).topLeft();
        for (const auto &range : layout->formats()) {
            if (range.format.underlineStyle() != QTextCharFormat::WaveUnderline)
                continue;
            const int end = range.start + range.length;
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const int from = qMax(range.start, line.textStart());
                const int to = qMin(end, line.textStart() + line.textLength());
                if (from >= to)
                    continue;
                const qreal y = origin.y() + line.y() + line.ascent() + waveHeight + 1;
                lines.append({QLineF(origin.x() + line.cursorToX(from), y,
                                     origin.x() + line.cursorToX(to), y),
                              range.format.underlineColor()});
            }
        }
    }
    const bool countChanges = lines.size() != m_lines.size();
    if (lines.isEmpty() && m_lines.isEmpty())
        return;
    m_lines = std::move(lines);
    update();
    if (countChanges)
        emit countChanged();
}

void WavyUnderlines::paint(QPainter *painter)
{
    for (const Line &line : std::as_const(m_lines)) {
        QPainterPath wave(line.line.p1());
        bool up = true;
        for (qreal x = line.line.x1(); x < line.line.x2(); x += waveLength / 2) {
            const qreal next = qMin(x + waveLength / 2, line.line.x2());
            wave.quadTo((x + next) / 2, line.line.y1() + (up ? -waveHeight : waveHeight) * 2, next,
                        line.line.y1());
            up = !up;
        }
        painter->setPen(QPen(line.color, 1));
        painter->drawPath(wave);
    }
}
