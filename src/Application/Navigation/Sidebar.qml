import QtQuick
import QtQuick.Templates as T
import Quillet.Shared
import Quillet.App

// The four sections; the selected row is highlighted and a click goes through selectSection.
// Assistive technology sees a list of selectable items, the shown section selected. From the
// keyboard, Tab reaches each row, the arrows move between rows, Space or Enter chooses.
Rectangle {
    id: sidebar
    required property MainWindowViewModel viewModel
    color: AppStyle.panel

    // A column of rows rather than a list view: a list view makes its rows only as the first
    // frame is about to be drawn, too late for their symbols to be read off this thread; these
    // are made with the window, and their symbols are read on the image thread meanwhile.
    Column {
        id: list
        objectName: "sidebarList"
        anchors.fill: parent
        anchors.topMargin: 12
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 2
        Accessible.role: Accessible.List
        Accessible.name: "Sections"

        function focusRow(row) {
            const target = rows.itemAt(row)
            if (target)
                target.forceActiveFocus(Qt.TabFocusReason)
        }

        Repeater {
            id: rows
            model: sidebar.viewModel.sections

            // A list item to assistive technology (a plain button would read as a push button).
            delegate: T.ItemDelegate {
                id: row
                required property var modelData
                required property int index
                readonly property bool selected: sidebar.viewModel.selection === modelData.section
                objectName: "section" + modelData.label
                width: list.width
                height: 32
                padding: 12
                leftPadding: 10
                rightPadding: 10
                spacing: 8
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                Accessible.role: Accessible.ListItem
                Accessible.name: modelData.label
                Accessible.selectable: true
                Accessible.selected: selected
                Accessible.onPressAction: row.clicked()
                onClicked: sidebar.viewModel.selectSection(modelData.section)
                Keys.onReturnPressed: row.clicked()
                Keys.onEnterPressed: row.clicked()
                Keys.onUpPressed: list.focusRow(index - 1)
                Keys.onDownPressed: list.focusRow(index + 1)

                contentItem: Row {
                    spacing: 8
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: row.modelData.symbol
                        pointSize: 16
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.label
                        font: AppStyle.body
                        color: AppStyle.ink
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: row.selected ? AppStyle.lime
                                        : Qt.rgba(AppStyle.ink.r, AppStyle.ink.g, AppStyle.ink.b,
                                                  row.down ? 0.1 : row.hovered ? 0.05 : 0)
                    FocusRing {
                        shown: row.visualFocus
                        radius: parent.radius + gap
                    }
                }
            }
        }
    }

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Qt.rgba(AppStyle.ink.r, AppStyle.ink.g, AppStyle.ink.b, 0.12)
    }
}
