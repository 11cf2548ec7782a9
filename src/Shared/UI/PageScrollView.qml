import QtQuick
import QtQuick.Controls

// A screen's vertically scrolling page, as wide as the view. Its scroll bar shows whenever
// the content is taller than the page, so that content below the edge is never hidden
// without a hint, and only then; there is no horizontal scroll bar. The wheel and touchpad
// scroll it wherever the pointer is over the page.
ScrollView {
    id: page

    // The Flickable that scrolls the content, for screens that keep an item in sight.
    readonly property Flickable flickable: contentItem

    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: ScrollBar.vertical.size < 1 ? ScrollBar.AlwaysOn
                                                           : ScrollBar.AlwaysOff
}
