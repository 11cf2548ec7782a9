import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Quillet.Shared
import Quillet.Insights
import Quillet.App

// The window's content: the sidebar of sections, the selected section's screen, and over
// both the posted notice, the feedback button and the feedback sheet.
Item {
    id: root
    required property MainWindowViewModel viewModel
    required property InsightsViewModel insightsViewModel
    // Each section's screen: a Component, or a screen file as { file, properties, handlers }
    // (see ScreenLoader); none shows a placeholder.
    property var draftsScreen
    property var editorScreen
    property var settingsScreen
    property var feedbackScreen
    // Window-wide shortcuts (ScreenShortcut with this item as their screen) rest while a
    // sheet covers the window.
    readonly property bool covered: viewModel.isContentCovered

    // Reads the files of the sections not shown yet ahead of their first show (see
    // ScreenLoader.prepare()).
    function prepareScreens() {
        for (let i = 0; i < detail.children.length; ++i)
            detail.children[i].prepare?.()
    }

    T.SplitView {
        id: split
        anchors.fill: parent
        orientation: Qt.Horizontal
        // A six-point bar between the sidebar and the section, in the palette's button colour,
        // lighter while the pointer is over it and darker while dragged.
        handle: Rectangle {
            implicitWidth: 6
            implicitHeight: split.height
            color: T.SplitHandle.pressed ? split.palette.mid
                 : (T.SplitHandle.hovered ? split.palette.midlight : split.palette.button)
        }

        Sidebar {
            T.SplitView.preferredWidth: 210
            T.SplitView.minimumWidth: 170
            T.SplitView.maximumWidth: 320
            viewModel: root.viewModel
        }

        StackLayout {
            id: detail
            objectName: "detail"
            T.SplitView.fillWidth: true
            // The sections are declared in the enumeration's order.
            currentIndex: root.viewModel.selection

            SectionLoader {
                objectName: "insightsScreen"
                sectionIndex: 0
                screen: ({
                    file: "qrc:/Quillet/Insights/UI/InsightsView.qml",
                    properties: { viewModel: root.insightsViewModel }
                })
            }
            SectionLoader {
                objectName: "draftsScreen"
                sectionIndex: 1
                screen: root.draftsScreen
                property string sectionName: "Drafts"
            }
            SectionLoader {
                objectName: "editorScreen"
                sectionIndex: 2
                screen: root.editorScreen
                property string sectionName: "Editor"
            }
            SectionLoader {
                objectName: "settingsScreen"
                sectionIndex: 3
                screen: root.settingsScreen
                property string sectionName: "Settings"
            }
        }
    }

    // Each section's screen is built when it is first shown and kept afterwards, so
    // start-up builds only the screen in front and a section keeps its state.
    component SectionLoader: ScreenLoader {
        fallback: placeholder
        // The section's place in the stack. Compared with the stack's index rather than read
        // through StackLayout's attached property, whose objects outlived the window (leak
        // checking found them).
        required property int sectionIndex
        readonly property bool shown: detail.currentIndex === sectionIndex
        // A screen that goes out of sight hands the keyboard to the one in front: a button
        // keeps its focus while hidden, and Space would still press it there (after a post
        // the window changes section by itself, with the publish button focused).
        onShownChanged: {
            if (shown)
                active = true;
            else if (activeFocus)
                detail.children[detail.currentIndex].forceActiveFocus();
        }
        Component.onCompleted: if (shown) active = true
    }

    Component {
        id: placeholder
        Rectangle {
            color: AppStyle.paper
            Text {
                anchors.centerIn: parent
                text: parent.parent ? parent.parent.sectionName ?? "" : ""
                font: AppStyle.title3
                color: AppStyle.muted
            }
        }
    }

    // Drawn over the sidebar and the detail; the button is placed by its centre.
    Item {
        id: overlay
        objectName: "overlay"
        anchors.fill: parent

        PostedNotice {
            objectName: "postedNotice"
            anchors.horizontalCenter: parent.horizontalCenter
            shown: root.viewModel.showsPostToast
        }

        FeedbackButton {
            objectName: "feedbackButton"
            viewModel: root.viewModel
            contentSize: Qt.size(overlay.width, overlay.height)
        }
    }

    // The feedback sheet, built the first time feedback is asked for: neither it nor the
    // popup controls it is made of are read before the first frame.
    property QtObject feedbackSheet: null

    Connections {
        target: root.viewModel
        function onShowsFeedbackChanged() {
            if (!root.viewModel.showsFeedback) {
                root.feedbackSheet?.close();
                return;
            }
            if (!root.feedbackSheet) {
                const component = Qt.createComponent("FeedbackSheet.qml");
                root.feedbackSheet = component.createObject(root, {
                    parent: T.Overlay.overlay,
                    viewModel: root.viewModel,
                    host: root
                });
                if (!root.feedbackSheet) {
                    console.warn(component.errorString());
                    return;
                }
                root.feedbackSheet.screen = Qt.binding(() => root.feedbackScreen);
            }
            root.feedbackSheet.open();
        }
    }
}
