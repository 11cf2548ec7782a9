#include "FontWarmUp.h"

#include "AppStyle.h"
#include "SeeMoreFold.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTimerEvent>

using namespace Qt::StringLiterals;

FontWarmUp::FontWarmUp(QList<QFont> fonts, QObject *parent)
    : QObject(parent)
    , m_fonts(std::move(fonts))
{
    if (!m_fonts.isEmpty())
        m_timer.start(0, this);
}

QList<QFont> FontWarmUp::firstScreenFonts()
{
    using Style = AppStyle::TextStyle;
    const auto weighted = [](QFont font, QFont::Weight weight, bool italic = false) {
        font.setWeight(weight);
        font.setItalic(italic);
        return font;
    };
    // In the order the window meets them, the most used first.
    QList<QFont> fonts{
        AppStyle::font(Style::Body),
        AppStyle::font(Style::Caption),
        AppStyle::font(Style::Subheadline),
        AppStyle::font(Style::Headline),
        weighted(AppStyle::font(Style::Title2), QFont::DemiBold),
        weighted(AppStyle::font(Style::Subheadline), QFont::DemiBold),
        QGuiApplication::font(),
        // The preview measures where the feed folds the post in the feed's own size.
        SeeMoreFold::feedFont(AppStyle::font(Style::Body)),
    };
    // The toolbar's letter buttons ("B", "I" and the others).
    QFont toolbar;
    toolbar.setPixelSize(18);
    fonts << weighted(toolbar, QFont::Medium) << weighted(toolbar, QFont::Bold)
          << weighted(toolbar, QFont::Medium, true);
    return fonts;
}

void FontWarmUp::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // Measuring a word loads the font's engine for Latin text, as a text item laying it out
    // would.
    (void)QFontMetricsF(m_fonts.takeFirst()).horizontalAdvance(u"Ag"_s);
    if (m_fonts.isEmpty())
        m_timer.stop();
}
