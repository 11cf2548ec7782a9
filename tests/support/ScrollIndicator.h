#pragma once

#include <QQuickItem>

// Whether the scrolling page `page` (a ScrollView or a Flickable with an attached scroll bar)
// shows the handle of its vertical scroll bar now.
inline bool showsScrollIndicator(QQuickItem *page)
{
    for (auto *child : page->childItems()) {
        if (!child->inherits("QQuickScrollBar") ||
            child->property("orientation").toInt() != Qt::Vertical)
            continue;
        const auto *handle = child->property("contentItem").value<QQuickItem *>();
        return child->isVisible() && handle && handle->isVisible() && handle->opacity() > 0;
    }
    return false;
}
