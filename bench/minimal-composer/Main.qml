import QtQuick
import QtQuick.Controls

// A composer and nothing else: a text area and a text that shows what is typed in it.
ApplicationWindow {
    width: 900
    height: 650
    visible: true
    title: "Composer"

    Column {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        TextArea {
            id: area
            width: parent.width
            wrapMode: TextEdit.Wrap
            text: "Write a LinkedIn post..."
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: area.text
        }
    }
}
