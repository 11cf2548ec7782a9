import QtQuick
import QtQuick.Controls
import Quillet.Editor

// The menu of a misspelt word: up to five suggestions in bold ("No suggestions" without any),
// then "Add to dictionary" and "Ignore". RichTextEditor sets the word and its place before it
// opens the menu.
Menu {
    id: spellMenu
    objectName: "spellMenu"
    required property EditorSpellCheck spelling
    property int start
    property int length
    property string word
    property var suggestions: []

    Instantiator {
        model: spellMenu.suggestions
        delegate: MenuItem {
            required property string modelData
            text: modelData
            font.bold: true
            onTriggered: spellMenu.spelling.replace(spellMenu.start, spellMenu.length,
                                                    spellMenu.word, modelData)
        }
        onObjectAdded: (index, object) => spellMenu.insertItem(index, object)
        onObjectRemoved: (index, object) => spellMenu.removeItem(object)
    }
    MenuItem {
        text: "No suggestions"
        enabled: false
        visible: spellMenu.suggestions.length === 0
        height: visible ? implicitHeight : 0
    }
    MenuSeparator {}
    MenuItem {
        objectName: "addToDictionary"
        text: "Add to dictionary"
        onTriggered: spellMenu.spelling.addToDictionary(spellMenu.word)
    }
    MenuItem {
        objectName: "ignoreWord"
        text: "Ignore"
        onTriggered: spellMenu.spelling.ignore(spellMenu.word)
    }
}
