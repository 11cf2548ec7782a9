#pragma once

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

class QQuickPaintedItem;

// Draws the wavy underlines of a Qt Quick text control's document, which the control itself
// draws as no line at all: every range whose format has the wave underline style gets a wave
// in its underline colour under each line it spans. Lay it over the text, at the text's own
// origin (the control's padding). The lines are gathered again after every layout change of
// the document, once per turn of the event loop; without wavy ranges that is a walk over the
// paragraphs and nothing is drawn.
//
// Each wave is an item of its own, as large as the wave: a key press that moves or changes
// one wave draws that wave again, and a key press that changes none draws nothing, where one
// item over the whole text would draw every wave and the whole text area again.
class WavyUnderlines : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    // How many wavy stretches are drawn (one per line a range spans).
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // One wave: from the line's start to its end, along its y.
    struct Line {
        QLineF line;
        QColor color;

        friend bool operator==(const Line &, const Line &) = default;
    };

    explicit WavyUnderlines(QQuickItem *parent = nullptr);

    [[nodiscard]] QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    [[nodiscard]] int count() const { return int(m_lines.size()); }
    [[nodiscard]] QList<Line> lines() const { return m_lines; }

Q_SIGNALS:
    void documentChanged();
    void countChanged();

private:
    void scheduleGather();
    void gather();

    QPointer<QQuickTextDocument> m_document;
    QList<Line> m_lines;
    // One item for each line, in the same order.
    QList<QQuickPaintedItem *> m_waves;
    bool m_gatherScheduled = false;
};
