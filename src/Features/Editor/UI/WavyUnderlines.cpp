/*
 * Draws a wavy line under every text range whose format carries a wave underline in a Qt Quick
 * text document, using one small painted child item per line segment. setDocument() listens for
 * layout updates and content changes, and scheduleGather() folds any number of these into one
 * queued gather() call. gather() walks each block's format ranges, splits every wave range at the
 * layout's line breaks into segments in document coordinates, and compares the result with the
 * previous list. Wave items are added or deleted to match the count, and only those whose segment
 * changed repaint.
 */
#include "WavyUnderlines.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr qreal waveLength = 4;
constexpr qreal waveHeight = 1.5;
// Room around a wave's line for its crests and its pen.
constexpr qreal margin = 2 * waveHeight + 1;

// One wave, drawn in an item that covers it and no more. The item sits on whole pixels and
// draws the wave at its line's fraction of a pixel, so a wave looks the same wherever it is.
class Wave final : public QQuickPaintedItem {
public:
    explicit Wave(QQuickItem *parent)
        : QQuickPaintedItem(parent)
    {
        setAntialiasing(true);
    }

    void show(const WavyUnderlines::Line &line)
    {
        // Flooring the origin and taking the ceiling of the far edge keep the item on whole
        // pixels. With margin 4, a line starting at x=10.3 gives an item at 6, and the wave is
        // drawn 4.3 into it.
        const QPointF origin(std::floor(line.line.x1() - margin),
                             std::floor(line.line.y1() - margin));
        setPosition(origin);
        setSize(QSizeF(std::ceil(line.line.x2() + margin) - origin.x(),
                       std::ceil(line.line.y1() + margin) - origin.y()));
        m_line = {line.line.translated(-origin), line.color};
        update();
    }

    void paint(QPainter *painter) override
    {
        const QLineF &line = m_line.line;
        QPainterPath wave(line.p1());
        bool up = true;
        // Each step draws half a wave, alternating between crest and trough. The last step is cut
        // at the line's end, so a 5-unit line gives arcs of 2, 2 and 1.
        for (qreal x = line.x1(); x < line.x2(); x += waveLength / 2) {
            const qreal next = qMin(x + waveLength / 2, line.x2());
            // A quadratic curve reaches only halfway to its control point at its middle, so
            // doubling the offset makes each crest peak waveHeight from the line.
            wave.quadTo((x + next) / 2, line.y1() + (up ? -waveHeight : waveHeight) * 2, next,
                        line.y1());
            up = !up;
        }
        painter->setPen(QPen(m_line.color, 1));
        painter->drawPath(wave);
    }

private:
    WavyUnderlines::Line m_line;
};

} // namespace

WavyUnderlines::WavyUnderlines(QQuickItem *parent)
    : QQuickItem(parent)
{}

void WavyUnderlines::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    // Drops the old document's connections so its edits no longer schedule gathers here.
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
    // Many layout updates in one turn collapse into a single gather.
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
                // Clips the range to this line, so a range that wraps yields one segment per line.
                const int from = qMax(range.start, line.textStart());
                const int to = qMin(end, line.textStart() + line.textLength());
                if (from >= to)
                    continue;
                // Crests rise waveHeight above y, so their tops stay one pixel below the baseline.
                const qreal y = origin.y() + line.y() + line.ascent() + waveHeight + 1;
                lines.append({QLineF(origin.x() + line.cursorToX(from), y,
                                     origin.x() + line.cursorToX(to), y),
                              range.format.underlineColor()});
            }
        }
    }
    if (lines == m_lines)
        return;
    // Taken before m_lines is replaced, because countChanged() depends on the old size.
    const bool countChanges = lines.size() != m_lines.size();
    while (m_waves.size() > lines.size())
        delete m_waves.takeLast();
    while (m_waves.size() < lines.size())
        m_waves.append(new Wave(this));
    // Only the waves that moved or changed are drawn again.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // New items and segments that moved or changed colour are the only ones repainted.
        if (i >= m_lines.size() || lines[i] != m_lines[i])
            static_cast<Wave *>(m_waves[i])->show(lines[i]);
    }
    m_lines = std::move(lines);
    if (countChanges)
        emit countChanged();
}
