import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Shared
import Quillet.Drafts

// The saved drafts of the current account: the sync status, the heading, and either the
// empty state or one row per draft that opens it in the editor or deletes it.
//
// The rows are a list view's: each is made as it comes into view, and shows only what the
// model gives it for a row (the title, the start of the body, the date), never a whole body.
PageScrollView {
    id: root

    required property DraftsViewModel viewModel
    // Emitted after a row's draft has been loaded into the editor; the window shows the editor.
    signal openDraft()

    readonly property real inset: AppStyle.standardMargin

    background: Rectangle { color: AppStyle.paper }

    ListView {
        id: list
        objectName: "draftsList"
        model: root.viewModel.drafts
        boundsBehavior: Flickable.StopAtBounds

        // Moves the keyboard focus to row `row`'s open button (`first`) or delete button,
        // making the row first if it is not in view yet.
        function focusRow(row, first) {
            positionViewAtIndex(row, ListView.Contain)
            const target = itemAtIndex(row)
            if (target)
                (first ? target.openButton : target.deleteButton).forceActiveFocus(
                    first ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        }

        header: ColumnLayout {
            width: list.width
            spacing: 16

            Item { implicitHeight: root.inset - parent.spacing }

            Text {
                objectName: "statusLine"
                Layout.fillWidth: true
                Layout.leftMargin: root.inset
                Layout.rightMargin: root.inset
                text: root.viewModel.syncStatusMessage
                textFormat: Text.PlainText
                font: AppStyle.caption
                color: AppStyle.muted
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                objectName: "heading"
                Layout.fillWidth: true
                Layout.leftMargin: root.inset
                Layout.rightMargin: root.inset
                text: qsTr("Drafts")
                font.pixelSize: AppStyle.title2.pixelSize
                font.weight: Font.DemiBold
                color: AppStyle.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            // The 16 points between the heading and the list.
            Item { implicitHeight: 0 }
        }

        footer: ColumnLayout {
            width: list.width
            spacing: 8

            ColumnLayout {
                objectName: "emptyState"
                visible: root.viewModel.isEmpty
                Layout.fillWidth: true
                Layout.topMargin: 48 - 16
                spacing: 8

                SymbolImage {
                    Layout.alignment: Qt.AlignHCenter
                    symbol: "doc.text"
                    pointSize: 40
                    color: AppStyle.muted
                }
                Text {
                    objectName: "emptyTitle"
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("No drafts")
                    font.pixelSize: AppStyle.title3.pixelSize
                    font.weight: Font.DemiBold
                    color: AppStyle.ink
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "emptyDescription"
                    Layout.fillWidth: true
                    Layout.leftMargin: root.inset
                    Layout.rightMargin: root.inset
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Saved drafts will appear here.")
                    font: AppStyle.subheadline
                    color: AppStyle.muted
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Item { implicitHeight: root.inset - parent.spacing }
        }

        delegate: Item {
            id: row
            objectName: "draftRow"
            required property int index
            required property string draftID
            required property string title
            required property string preview
            required property string dateText
            readonly property bool isFirst: index === 0
            readonly property bool isLast: index === ListView.view.count - 1
            readonly property alias openButton: openButton
            readonly property alias deleteButton: deleteButton

            width: ListView.view.width
            implicitHeight: content.implicitHeight + (isLast ? 0 : divider.height)

            // This row's slice of the rounded panel that holds all rows: only the first row
            // shows the top corners, only the last the bottom ones.
            Item {
                objectName: "draftsPanel"
                x: root.inset
                width: parent.width - 2 * root.inset
                height: parent.height
                clip: true
                Rectangle {
                    y: row.isFirst ? 0 : -radius
                    width: parent.width
                    height: parent.height + (row.isFirst ? 0 : radius) + (row.isLast ? 0 : radius)
                    radius: AppStyle.cornerRadius
                    color: AppStyle.panel
                }
            }

            RowLayout {
                id: content
                x: 2 * root.inset
                width: parent.width - 4 * root.inset
                spacing: 12

                AbstractButton {
                    id: openButton
                    objectName: "openDraftButton"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    topPadding: 6
                    bottomPadding: 6
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: row.title
                    Accessible.description: row.dateText
                    Accessible.onPressAction: clicked()
                    onClicked: {
                        if (root.viewModel.openDraft(row.draftID))
                            root.openDraft()
                    }
                    onActiveFocusChanged: {
                        if (activeFocus)
                            row.ListView.view.positionViewAtIndex(row.index, ListView.Contain)
                    }
                    Keys.onBacktabPressed: event => {
                        if (row.isFirst) {
                            event.accepted = false
                            return
                        }
                        row.ListView.view.focusRow(row.index - 1, false)
                    }

                    contentItem: ColumnLayout {
                        spacing: 6
                        opacity: openButton.down ? AppStyle.pressedOpacity : 1

                        Text {
                            objectName: "draftTitle"
                            Layout.fillWidth: true
                            text: row.title
                            font: AppStyle.headline
                            color: AppStyle.ink
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                        }
                        Text {
                            objectName: "draftBody"
                            Layout.fillWidth: true
                            text: row.preview
                            font: AppStyle.subheadline
                            color: AppStyle.muted
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                        Text {
                            objectName: "draftDate"
                            Layout.fillWidth: true
                            text: row.dateText
                            textFormat: Text.PlainText
                            font: AppStyle.caption
                            color: AppStyle.muted
                        }
                    }
                    background: Rectangle {
                        radius: 6
                        color: Qt.rgba(AppStyle.ink.r, AppStyle.ink.g, AppStyle.ink.b,
                                       openButton.down ? 0.1 : openButton.hovered ? 0.05 : 0)
                        FocusRing {
                            shown: openButton.visualFocus
                            radius: parent.radius + gap
                        }
                    }
                    hoverEnabled: true
                }

                SymbolButton {
                    id: deleteButton
                    objectName: "deleteDraftButton"
                    Layout.alignment: Qt.AlignTop
                    symbol: "xmark"
                    pointSize: 13
                    frameSize: 32
                    tint: AppStyle.muted
                    Accessible.name: qsTr("Delete draft")
                    onClicked: root.viewModel.deleteDraft(row.draftID)
                    Keys.onTabPressed: event => {
                        if (row.isLast) {
                            event.accepted = false
                            return
                        }
                        row.ListView.view.focusRow(row.index + 1, true)
                    }
                }
            }

            Rectangle {
                id: divider
                objectName: "divider"
                visible: !row.isLast
                x: 2 * root.inset
                y: content.height
                width: parent.width - 4 * root.inset
                height: 1
                color: AppStyle.ink
                opacity: 0.12
            }
        }
    }
}
