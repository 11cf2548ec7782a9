import QtQuick
import QtQuick.Templates as T

// A screen's vertically scrolling page, as wide as the view. Its scroll bar shows whenever
// the content is taller than the page, so that content below the edge is never hidden
// without a hint, and only then; there is no horizontal scroll bar. The wheel and touchpad
// scroll it wherever the pointer is over the page.
T.ScrollView {
    id: page

    // The Flickable that scrolls the content, for screens that keep an item in sight.
    readonly property Flickable flickable: contentItem

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    contentWidth: availableWidth

    // A slim rounded bar at the right edge, darker while dragged.
    T.ScrollBar.vertical: T.ScrollBar {
        id: bar
        parent: page
        x: page.mirrored ? 0 : page.width - width
        y: page.topPadding
        height: page.availableHeight
        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                 implicitContentHeight + topPadding + bottomPadding)
        padding: 2
        policy: size < 1 ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
        visible: policy !== T.ScrollBar.AlwaysOff
        minimumSize: width / height

        contentItem: Rectangle {
            implicitWidth: bar.interactive ? 6 : 2
            implicitHeight: bar.interactive ? 6 : 2
            radius: width / 2
            color: bar.pressed ? bar.palette.dark : bar.palette.mid
            opacity: 0.75
        }
    }
}
