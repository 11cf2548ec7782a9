#pragma once

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

// Draws the wavy underlines of a Qt Quick text control's document, which the control itself
// draws as no line at all: every range whose format has the wave underline style gets a wave
// in its underline colour under each line it spans. Lay it over the text, at the text's own
// origin (the control's padding). The lines are gathered again after every layout change of
// the document, once per turn of the event loop; without wavy ranges that is a walk over the
// paragraphs and nothing is drawn.
class WavyUnderlines : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    // How many wavy stretches are drawn (one per line a range spans).
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit WavyUnderlines(QQuickItem *parent = nullptr);

    [[nodiscard]] QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    [[nodiscard]] int count() const { return int(m_lines.size()); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void documentChanged();
    void countChanged();

private:
    struct Line {
        QLineF line;
        QColor color;
    };

    void scheduleGather();
    void gather();

    QPointer<QQuickTextDocument> m_document;
    QList<Line> m_lines;
    bool m_gatherScheduled = false;
};
