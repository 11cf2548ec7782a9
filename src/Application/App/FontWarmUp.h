#pragma once

#include <QBasicTimer>
#include <QFont>
#include <QList>
#include <QObject>

// Loads fonts ahead of their first use while the main thread would otherwise wait: one font per
// turn of the event loop, so that the waits that turn it (the single-instance claim, the
// window's files loading on the engine's thread) do this work instead of sleeping, and none of
// them waits longer than one font for it. Loading a font (matching it through fontconfig and
// opening its face, the first one also reading the font configuration) takes a fraction of a
// millisecond to a few; a font loaded here is found in the thread's font cache when the window
// lays out its text. It stops when it is destroyed, loaded or not.
//
// Not on a thread of its own: a font engine is kept in the font cache of the thread that
// loaded it, and on a machine with two cores the engine's loading thread has the other one.
class FontWarmUp : public QObject {
public:
    explicit FontWarmUp(QList<QFont> fonts, QObject *parent = nullptr);

    [[nodiscard]] bool isDone() const { return !m_timer.isActive(); }

    // The fonts that the window's first screen draws its text in: the text styles of the
    // screens and the editor toolbar's letter buttons.
    [[nodiscard]] static QList<QFont> firstScreenFonts();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QList<QFont> m_fonts;
    QBasicTimer m_timer;
};
