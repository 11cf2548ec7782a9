/*
 * Keeps the preview card's "see more" marker in step with its inputs. Each setter stores its
 * value, emits its own signal and recomputes the fold through update(), except that a text edit
 * after the first only restarts a single-shot timer whose timeout calls update(). update() asks
 * SeeMoreFold where the feed would fold the text and where the card's line holding the last shown
 * character ends. It emits foldChanged() only when either result moved.
 */
#include "PreviewFold.h"

#include "SeeMoreFold.h"

PreviewFold::PreviewFold(QObject *parent)
    : QObject(parent)
{
    m_typingPause.setSingleShot(true);
    m_typingPause.setInterval(typingPauseMs);
    connect(&m_typingPause, &QTimer::timeout, this, &PreviewFold::update);
}

void PreviewFold::setText(const QString &text)
{
    if (text == m_text)
        return;
    const bool first = m_text.isEmpty();
    m_text = text;
    emit textChanged();
    // The text a screen opens with shows its fold at once; typing waits for a pause.
    if (first)
        update();
    else
        m_typingPause.start();
}

void PreviewFold::setFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    emit fontChanged();
    update();
}

void PreviewFold::setCardWidth(qreal width)
{
    if (qFuzzyCompare(width, m_cardWidth))
        return;
    m_cardWidth = width;
    emit cardWidthChanged();
    update();
}

void PreviewFold::setPhone(bool phone)
{
    if (phone == m_phone)
        return;
    m_phone = phone;
    emit phoneChanged();
    update();
}

qreal PreviewFold::feedWidth() const
{
    return m_phone ? SeeMoreFold::phoneWidth : SeeMoreFold::desktopWidth;
}

void PreviewFold::update()
{
    m_typingPause.stop();
    int position = -1;
    qreal markerY = 0;
    if (m_cardWidth > 0) {
        const auto fold =
            SeeMoreFold::foldPosition(m_text, SeeMoreFold::feedFont(m_font), feedWidth());
        const auto bottom =
            fold ? SeeMoreFold::lineBottom(m_text, m_font, m_cardWidth, *fold - 1) : std::nullopt;
        if (bottom) {
            position = int(*fold);
            markerY = *bottom;
        }
    }
    // Both sides are shifted by 1 because qFuzzyCompare cannot match a value against zero.
    if (position == m_position && qFuzzyCompare(markerY + 1, m_markerY + 1))
        return;
    m_position = position;
    m_markerY = markerY;
    emit foldChanged();
}
