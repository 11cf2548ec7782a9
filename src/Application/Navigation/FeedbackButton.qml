import QtQuick
import QtQuick.Templates as T
import Quillet.Shared
import Quillet.App

// The round coral "Send feedback" button, placed by its centre in content of `contentSize`.
// A click opens the feedback sheet; a drag of 10 points or more moves it instead.
//
// The pointer goes to a tap and a drag handler, which tell a click from a drag: a press that
// turns into a drag is no press any more, so the button never keeps a pressed look after a
// drag. (A Controls button kept its own press down once a drag had taken the pointer.) Tab
// reaches it, and Space or Enter presses it.
Item {
    id: button
    required property MainWindowViewModel viewModel
    property size contentSize

    readonly property real diameter: 52
    readonly property point centre: viewModel.hasFeedbackButtonPosition
                                    ? viewModel.feedbackButtonPosition
                                    : viewModel.defaultFeedbackButtonPosition(contentSize)
    // Held down by the pointer (before any drag) or by the keyboard.
    readonly property bool down: tap.pressed || keyPressed
    property bool keyPressed: false
    readonly property alias background: disc

    signal clicked()

    function isPressKey(event) {
        return !event.isAutoRepeat && (event.key === Qt.Key_Space || event.key === Qt.Key_Return
                                       || event.key === Qt.Key_Enter)
    }

    x: centre.x - diameter / 2
    y: centre.y - diameter / 2
    width: diameter
    height: diameter
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: "Send feedback"
    Accessible.focusable: true
    Accessible.onPressAction: button.clicked()
    T.ToolTip.text: Accessible.name
    T.ToolTip.visible: hover.hovered && !drag.active
    T.ToolTip.delay: 600
    onClicked: viewModel.openFeedback()
    onContentSizeChanged: viewModel.fitFeedbackButton(contentSize)

    Keys.onPressed: event => {
        if (!isPressKey(event))
            return
        keyPressed = true
        event.accepted = true
    }
    Keys.onReleased: event => {
        if (!isPressKey(event) || !keyPressed)
            return
        keyPressed = false
        event.accepted = true
        clicked()
    }
    onActiveFocusChanged: if (!activeFocus) keyPressed = false

    // Only the circle takes the pointer. The mask's method must be typed: an untyped one is not
    // recognised as contains(QPointF), and the whole square would take clicks.
    containmentMask: QtObject {
        function contains(point: point): bool {
            const dx = point.x - button.diameter / 2;
            const dy = point.y - button.diameter / 2;
            return dx * dx + dy * dy <= button.diameter * button.diameter / 4;
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        id: tap
        onTapped: button.clicked()
    }

    DragHandler {
        id: drag
        target: null
        dragThreshold: 10
        onTranslationChanged: {
            if (active)
                button.viewModel.dragFeedbackButton(Qt.point(translation.x, translation.y),
                                                    button.contentSize);
        }
        onActiveChanged: {
            if (!active)
                button.viewModel.endFeedbackButtonDrag();
        }
    }

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        color: AppStyle.coral
        opacity: button.down ? AppStyle.pressedOpacity : 1
    }
    FocusRing {
        shown: button.activeFocus
        radius: width / 2
    }
    SymbolImage {
        anchors.centerIn: parent
        symbol: "ladybug"
        pointSize: 20
        color: "white"
    }
}
