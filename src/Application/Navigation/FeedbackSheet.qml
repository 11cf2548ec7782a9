import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Shared
import Quillet.App

// The feedback sheet: a modal sheet in the middle of `host` that holds the feedback form, or
// until the application plugs the form in, a placeholder with a close button. The form is
// built when the sheet first opens; closing the sheet tells the window's view model.
Popup {
    id: sheet
    required property MainWindowViewModel viewModel
    // The window's content, which the sheet sizes itself to.
    required property Item host
    // The form's screen, as ScreenLoader takes it.
    property var screen

    objectName: "feedbackSheet"
    anchors.centerIn: parent
    width: Math.min(560, host.width - 80)
    height: Math.min(600, host.height - 60)
    modal: true
    // Takes the keyboard as it opens: Escape closes it at once, and Tab moves through it.
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    background: Rectangle {
        color: AppStyle.paper
        radius: 10
    }
    contentItem: ScreenLoader {
        id: feedbackLoader
        // Keeps the sheet's keyboard within the form.
        focus: true
        screen: sheet.screen
        fallback: Component {
            ColumnLayout {
                spacing: 16
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: AppStyle.standardMargin
                    text: "Send feedback"
                    font: AppStyle.title3
                    color: AppStyle.ink
                }
                Item { Layout.fillHeight: true }
                SecondaryButton {
                    Layout.margins: AppStyle.standardMargin
                    text: "Close"
                    onClicked: sheet.viewModel.closeFeedback()
                }
            }
        }
    }
    onAboutToShow: feedbackLoader.active = true
    onOpened: feedbackLoader.item?.takeKeyboard?.()
    onClosed: sheet.viewModel.closeFeedback()
}
