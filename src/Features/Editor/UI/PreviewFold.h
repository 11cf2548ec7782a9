#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The "see more" marker of the preview card: where LinkedIn's feed would fold the post (at the
// desktop feed's text width or a phone's), and where that falls in the card, which wraps the
// same text at its own width and font. While the text changes the fold waits for a pause in
// typing, so no key press pays for laying the post out; a change of width or of the switch
// moves the marker at once.
class PreviewFold : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The text the card shows.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)
    // The card's font and text width.
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged FINAL)
    Q_PROPERTY(qreal cardWidth READ cardWidth WRITE setCardWidth NOTIFY cardWidthChanged FINAL)
    // Fold as a phone would instead of the desktop feed.
    Q_PROPERTY(bool phone READ phone WRITE setPhone NOTIFY phoneChanged FINAL)
    // The feed's text width in use.
    Q_PROPERTY(qreal feedWidth READ feedWidth NOTIFY phoneChanged FINAL)

    // The first hidden character, -1 when the feed shows the whole post.
    Q_PROPERTY(int position READ position NOTIFY foldChanged FINAL)
    Q_PROPERTY(bool folds READ folds NOTIFY foldChanged FINAL)
    // The bottom edge of the card's line that holds the last shown character.
    Q_PROPERTY(qreal markerY READ markerY NOTIFY foldChanged FINAL)

public:
    // How long the text must rest before the fold follows it.
    static constexpr int typingPauseMs = 150;

    explicit PreviewFold(QObject *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] QFont font() const { return m_font; }
    void setFont(const QFont &font);
    [[nodiscard]] qreal cardWidth() const { return m_cardWidth; }
    void setCardWidth(qreal width);
    [[nodiscard]] bool phone() const { return m_phone; }
    void setPhone(bool phone);
    [[nodiscard]] qreal feedWidth() const;

    [[nodiscard]] int position() const { return m_position; }
    [[nodiscard]] bool folds() const { return m_position >= 0; }
    [[nodiscard]] qreal markerY() const { return m_markerY; }

Q_SIGNALS:
    void textChanged();
    void fontChanged();
    void cardWidthChanged();
    void phoneChanged();
    void foldChanged();

private:
    void update();

    QString m_text;
    QFont m_font;
    qreal m_cardWidth = 0;
    bool m_phone = false;
    int m_position = -1;
    qreal m_markerY = 0;
    QTimer m_typingPause;
};
