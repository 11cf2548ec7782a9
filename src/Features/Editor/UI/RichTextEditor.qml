import QtQuick
import QtQuick.Templates as T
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
        spellMenuAt = point
        spelling.requestSuggestions(position)
    }

    // Where the spelling menu opens, in the text area.
    property point spellMenuAt
    // The spelling menu, built the first time a word's menu opens: the menu's controls are
    // not read before the editor is first drawn.
    property QtObject spellMenu: null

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
            if (!root.spellMenu) {
                const component = Qt.createComponent("SpellMenu.qml")
                root.spellMenu = component.createObject(root, { spelling: spelling })
                if (!root.spellMenu) {
                    console.warn(component.errorString())
                    return
                }
            }
            root.spellMenu.start = start
            root.spellMenu.length = length
            root.spellMenu.word = word
            root.spellMenu.suggestions = suggestions.slice(0, 5)
            root.spellMenu.popup(area, root.spellMenuAt.x, root.spellMenuAt.y)
        }
    }

    T.TextArea {
        id: area
        implicitWidth: Math.max(contentWidth + leftPadding + rightPadding,
                                implicitBackgroundWidth + leftInset + rightInset)
        implicitHeight: Math.max(contentHeight + topPadding + bottomPadding,
                                 implicitBackgroundHeight + topInset + bottomInset)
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
        // The text keeps a little room from the box's left edge.
        leftPadding: 4
        selectionColor: palette.highlight
        selectedTextColor: palette.highlightedText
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
