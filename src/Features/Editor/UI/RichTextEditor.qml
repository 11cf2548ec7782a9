import QtQuick
import QtQuick.Controls
import Quillet.Shared
import Quillet.Editor
import Quillet.SpellCheck

// The post's editing control: a plain-text area that wraps by word and grows with its text,
// without frame or background. It does not scroll by itself: the page around it scrolls, so
// the wheel over the text scrolls the page. Give it that page's Flickable as `page` and it
// keeps the caret in sight while the user types or moves it, and Page Up/Down move the caret
// by the page's height.
// Bind `text` to the editor text and take user edits back from textEdited(); apply() runs a
// formatting command (EditorFormat.Bold, ...) on the selection. Ctrl+Z and Ctrl+Shift+Z undo
// and redo, a formatting command counting as one step.
// With `spellCheck` set, misspelt words get a wavy red underline; right-clicking one (or the
// Menu key, or Shift+F10, with the caret in it) offers suggestions, "Add to dictionary" and
// "Ignore".
Item {
    id: root

    property string text
    property Flickable page
    readonly property alias textArea: area
    readonly property alias controller: controller
    readonly property alias spelling: spelling
    property SpellCheckService spellCheck: null

    signal textEdited(string text)
    // The first user edit in the life of this control.
    signal firstEdit()

    function apply(command) {
        controller.apply(command)
    }

    // Room kept between the caret and the page's edge when the page follows it.
    readonly property real caretMargin: 12

    // Scrolls the page as little as needed to show the caret. A new line at the end lengthens
    // the page only once it is laid out again, so the page may be scrolled past its current
    // end for that moment.
    function showCaret() {
        if (!page || !area.activeFocus)
            return
        const caret = area.mapToItem(page.contentItem, area.cursorRectangle)
        const top = caret.y - caretMargin
        const bottom = caret.y + caret.height + caretMargin
        if (top < page.contentY)
            page.contentY = Math.max(0, top)
        else if (bottom > page.contentY + page.height)
            page.contentY = bottom - page.height
    }

    // Moves the caret one page up (-1) or down (1), selecting with Shift.
    function movePage(direction, select) {
        const caret = area.cursorRectangle
        const height = page ? page.height : area.height
        const y = Math.max(0, Math.min(area.height - 1, caret.y + caret.height / 2
                                                         + direction * height))
        const position = area.positionAt(caret.x, y)
        if (select)
            area.moveCursorSelection(position, TextEdit.SelectCharacters)
        else
            area.cursorPosition = position
    }

    // Opens the spelling menu for the misspelt word at `position`, at `point` of the text area,
    // once its suggestions are known. Nothing opens on a word spelt right.
    function openSpellMenu(position, point) {
        const word = spelling.misspeltWordAt(position)
        if (word.word === undefined)
            return
        spellMenu.at = point
        spelling.requestSuggestions(position)
    }

    implicitHeight: area.implicitHeight

    RichTextEditorController {
        id: controller
        textArea: area
        text: root.text
        onTextEdited: text => root.textEdited(text)
        onFirstEdit: root.firstEdit()
    }

    EditorSpellCheck {
        id: spelling
        textArea: area
        service: root.spellCheck
        onSuggestionsReady: (start, length, word, suggestions) => {
            spellMenu.start = start
            spellMenu.length = length
            spellMenu.word = word
            spellMenu.suggestions = suggestions.slice(0, 5)
            spellMenu.popup(area, spellMenu.at.x, spellMenu.at.y)
        }
    }

    Menu {
        id: spellMenu
        objectName: "spellMenu"
        property point at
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
                onTriggered: spelling.replace(spellMenu.start, spellMenu.length, spellMenu.word,
                                              modelData)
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
            onTriggered: spelling.addToDictionary(spellMenu.word)
        }
        MenuItem {
            objectName: "ignoreWord"
            text: "Ignore"
            onTriggered: spelling.ignore(spellMenu.word)
        }
    }

    TextArea {
        id: area
        width: parent.width
        // Fills the control when the text is short, so a click anywhere in it reaches the text.
        height: Math.max(implicitHeight, parent.height)
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        color: AppStyle.nsInk
        font: AppStyle.body
        selectByMouse: true
        persistentSelection: true
        padding: 0
        background: null
        Accessible.name: "Post text"

        onCursorRectangleChanged: root.showCaret()
        onActiveFocusChanged: root.showCaret()
        // Tab moves on to the next control, as in any form: a post has no use for tab
        // characters, and a keyboard user would otherwise be caught in the text.
        Keys.onTabPressed: event => {
            area.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            event.accepted = true
        }
        Keys.onBacktabPressed: event => {
            area.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            event.accepted = true
        }
        // The spelling underlines, drawn over the text where the text draws them.
        WavyUnderlines {
            objectName: "spellingUnderlines"
            x: area.leftPadding
            y: area.topPadding
            width: area.width - area.leftPadding - area.rightPadding
            height: area.height - area.topPadding - area.bottomPadding
            document: area.textDocument
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: eventPoint => root.openSpellMenu(
                          area.positionAt(eventPoint.position.x, eventPoint.position.y),
                          eventPoint.position)
        }
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Menu
                    || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                const caret = area.cursorRectangle
                root.openSpellMenu(area.cursorPosition, Qt.point(caret.x, caret.y + caret.height))
                event.accepted = true
                return
            }
            // A key that moves the caret shows it, also when the caret cannot move further
            // (Ctrl+End at the end) while the page was scrolled away from it.
            Qt.callLater(root.showCaret)
            if (event.key !== Qt.Key_PageUp && event.key !== Qt.Key_PageDown)
                return
            root.movePage(event.key === Qt.Key_PageUp ? -1 : 1,
                          event.modifiers & Qt.ShiftModifier)
            event.accepted = true
        }
    }
}
