import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Quillet.Shared
import Quillet.Editor
import Quillet.SpellCheck

// The main working screen: sync state, a header back to the drafts, the editing box
// (formatting toolbar over the rich-text control), a live preview of the post and the status
// line, with the save and publish buttons pinned below. Everything comes from `viewModel`.
Rectangle {
    id: root

    required property EditorViewModel viewModel
    // Underlines misspelt words in the editor when given.
    property SpellCheckService spellCheck: null

    // The main window switches to the drafts list.
    signal showDrafts()
    // A post went out: the main window shows its notice.
    signal postSucceeded()

    // The member's own recent activity, the same address for every member.
    readonly property url recentActivityURL: "https://www.linkedin.com/in/me/recent-activity/all/"

    readonly property color separatorColor: Qt.rgba(AppStyle.ink.r, AppStyle.ink.g,
                                                    AppStyle.ink.b, 0.12)
    readonly property bool busy: viewModel.isPosting || viewModel.isNaturalizing

    function format(command) {
        editor.apply(command)
    }

    color: AppStyle.paper

    Connections {
        target: root.viewModel
        function onPostSucceeded() {
            root.postSucceeded()
            Qt.openUrlExternally(root.recentActivityURL)
        }
    }

    // True while a sheet or an overlay of the window lies over the screen: its shortcuts rest.
    property bool covered: false

    ScreenShortcut {
        screen: root; sequence: "Ctrl+B"; onActivated: root.format(EditorFormat.Bold)
    }
    ScreenShortcut {
        screen: root; sequence: "Ctrl+I"; onActivated: root.format(EditorFormat.Italic)
    }
    ScreenShortcut {
        screen: root; sequence: "Ctrl+Shift+X"; onActivated: root.format(EditorFormat.Strikethrough)
    }
    ScreenShortcut {
        screen: root; sequence: "Ctrl+U"; onActivated: root.format(EditorFormat.Underline)
    }
    ScreenShortcut {
        screen: root; sequence: "Ctrl+E"; onActivated: root.format(EditorFormat.Code)
    }
    ScreenShortcut {
        screen: root; sequence: "Ctrl+\\"; onActivated: root.format(EditorFormat.Clear)
    }
    ScreenShortcut {
        screen: root; sequence: "Ctrl+Shift+8"; onActivated: root.format(EditorFormat.Bullets)
    }
    ScreenShortcut {
        screen: root; sequence: "Ctrl+Shift+7"; onActivated: root.format(EditorFormat.Numbered)
    }
    ScreenShortcut {
        screen: root; sequence: "Ctrl+S"; onActivated: root.viewModel.save()
    }
    ScreenShortcut {
        screen: root; sequence: "Ctrl+N"; onActivated: root.viewModel.newPost()
    }
    ScreenShortcut {
        screen: root
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        available: !root.busy
        onActivated: root.viewModel.publish()
    }

    component ToolbarTextButton: T.AbstractButton {
        id: textButton
        property string shortcut
        property int command
        implicitWidth: 44
        implicitHeight: 44
        // Loaded ahead of the window, with its bold and italic (FontWarmUp).
        font.pixelSize: 18
        font.weight: Font.Medium
        Accessible.role: Accessible.Button
        Accessible.onPressAction: textButton.clicked()
        T.ToolTip.visible: hovered
        T.ToolTip.delay: 600
        T.ToolTip.text: Accessible.name + " (" + shortcut + ")"
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        onClicked: root.format(command)
        background: ToolbarButtonBackground {
            control: textButton
        }
        contentItem: Text {
            text: textButton.text
            font: textButton.font
            color: AppStyle.ink
            opacity: 0.72
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    // As high as the buttons, so the line sits centred beside them.
    component ToolbarSeparator: Item {
        implicitWidth: 21
        implicitHeight: 44
        Rectangle {
            anchors.centerIn: parent
            width: 1
            height: 24
            color: root.separatorColor
        }
    }

    // The count line's colour from 2,700 characters on: a darker coral, readable on paper.
    readonly property color warningColor: Qt.darker(AppStyle.coral, 1.6)

    // One side of the fold's two-way switch above the preview card.
    component FoldWidthButton: T.AbstractButton {
        id: foldButton
        checkable: true
        autoExclusive: true
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        implicitWidth: foldLabel.implicitWidth + 20
        implicitHeight: 26
        Accessible.role: Accessible.RadioButton
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: checked
        Accessible.onPressAction: foldButton.click()
        T.ToolTip.visible: hovered
        T.ToolTip.delay: 600
        background: Rectangle {
            radius: 6
            color: foldButton.checked ? AppStyle.panel : "transparent"
            border.width: foldButton.checked ? 1 : 0
            border.color: Qt.rgba(AppStyle.ink.r, AppStyle.ink.g, AppStyle.ink.b, 0.2)
            FocusRing {
                shown: foldButton.visualFocus
            }
        }
        contentItem: Text {
            id: foldLabel
            text: foldButton.text
            font: AppStyle.caption
            color: foldButton.checked ? AppStyle.ink : AppStyle.muted
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageScrollView {
            id: scroller
            objectName: "page"
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                width: scroller.availableWidth - 2 * AppStyle.standardMargin
                x: AppStyle.standardMargin
                y: AppStyle.standardMargin
                spacing: 16

                PlainText {
                    objectName: "syncState"
                    text: root.viewModel.syncStatusMessage
                    font: AppStyle.caption
                    color: AppStyle.muted
                }

                RowLayout {
                    spacing: 10
                    SymbolButton {
                        objectName: "backButton"
                        symbol: "chevron.left"
                        pointSize: 17
                        frameSize: 28
                        Accessible.name: "Back to drafts"
                        T.ToolTip.text: Accessible.name
                        onClicked: root.showDrafts()
                    }
                    Text {
                        Layout.fillWidth: true
                        text: "Write your post"
                        font.family: AppStyle.title2.family
                        font.pixelSize: AppStyle.title2.pixelSize
                        font.weight: Font.DemiBold
                        color: AppStyle.ink
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    SymbolButton {
                        objectName: "newPostButton"
                        symbol: "square.and.pencil"
                        pointSize: 17
                        frameSize: 28
                        Accessible.name: "New post"
                        T.ToolTip.text: "New post (Ctrl+N)"
                        onClicked: root.viewModel.newPost()
                    }
                }

                // Editing box: toolbar, separator, editor with its clear button.
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: box.implicitHeight
                    color: AppStyle.panel
                    radius: 8
                    clip: true

                    ColumnLayout {
                        id: box
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 0

                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 44
                            color: "white"
                            Flickable {
                                objectName: "toolbar"
                                anchors.fill: parent
                                anchors.leftMargin: 8
                                anchors.rightMargin: 8
                                contentWidth: tools.implicitWidth
                                flickableDirection: Flickable.HorizontalFlick
                                boundsBehavior: Flickable.StopAtBounds
                                clip: true

                                Row {
                                    id: tools
                                    spacing: 0
                                    ToolbarTextButton {
                                        text: "B"; font.weight: Font.Bold; command: EditorFormat.Bold
                                        Accessible.name: "Bold"; shortcut: "Ctrl+B"
                                    }
                                    ToolbarTextButton {
                                        text: "I"; font.italic: true; command: EditorFormat.Italic
                                        Accessible.name: "Italic"; shortcut: "Ctrl+I"
                                    }
                                    ToolbarTextButton {
                                        text: "S"; font.strikeout: true
                                        command: EditorFormat.Strikethrough
                                        Accessible.name: "Strikethrough"; shortcut: "Ctrl+Shift+X"
                                    }
                                    ToolbarTextButton {
                                        text: "U"; font.underline: true
                                        command: EditorFormat.Underline
                                        Accessible.name: "Underline"; shortcut: "Ctrl+U"
                                    }
                                    ToolbarTextButton {
                                        text: "<>"; command: EditorFormat.Code
                                        Accessible.name: "Code"; shortcut: "Ctrl+E"
                                    }
                                    ToolbarTextButton {
                                        text: "T/"; command: EditorFormat.Clear
                                        Accessible.name: "Clear formatting"; shortcut: "Ctrl+\\"
                                    }
                                    ToolbarSeparator {}
                                    SymbolButton {
                                        objectName: "naturalizeButton"
                                        symbol: "wand.and.stars"
                                        pointSize: 18
                                        frameSize: 44
                                        tint: Qt.rgba(AppStyle.ink.r, AppStyle.ink.g,
                                                      AppStyle.ink.b, 0.72)
                                        enabled: root.viewModel.hasEditorText && !root.busy
                                        Accessible.name: root.viewModel.isNaturalizing
                                                         ? "Naturalizing English"
                                                         : "Naturalize English"
                                        T.ToolTip.text: Accessible.name
                                        onClicked: root.viewModel.naturalizeEnglish()
                                    }
                                    ToolbarSeparator {}
                                    SymbolButton {
                                        symbol: "list.bullet"
                                        pointSize: 18
                                        frameSize: 44
                                        tint: Qt.rgba(AppStyle.ink.r, AppStyle.ink.g,
                                                      AppStyle.ink.b, 0.72)
                                        Accessible.name: "Bulleted list"
                                        T.ToolTip.text: Accessible.name + " (Ctrl+Shift+8)"
                                        onClicked: root.format(EditorFormat.Bullets)
                                    }
                                    SymbolButton {
                                        symbol: "list.number"
                                        pointSize: 18
                                        frameSize: 44
                                        tint: Qt.rgba(AppStyle.ink.r, AppStyle.ink.g,
                                                      AppStyle.ink.b, 0.72)
                                        Accessible.name: "Numbered list"
                                        T.ToolTip.text: Accessible.name + " (Ctrl+Shift+7)"
                                        onClicked: root.format(EditorFormat.Numbered)
                                    }
                                }
                            }
                        }

                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 1
                            color: root.separatorColor
                        }

                        Item {
                            Layout.fillWidth: true
                            implicitHeight: Math.max(260, editor.implicitHeight) + 24

                            RichTextEditor {
                                id: editor
                                objectName: "editor"
                                anchors.fill: parent
                                anchors.margins: 12
                                anchors.rightMargin: 12 + 36
                                page: scroller.flickable
                                spellCheck: root.spellCheck
                                text: root.viewModel.editorText
                                onTextEdited: text => root.viewModel.editorText = text
                                onFirstEdit: root.viewModel.recordEditorStarted()
                            }

                            SymbolButton {
                                objectName: "clearButton"
                                anchors.top: parent.top
                                anchors.right: parent.right
                                anchors.margins: 8
                                symbol: "xmark"
                                pointSize: 14
                                frameSize: 32
                                enabled: root.viewModel.hasEditorText
                                opacity: enabled ? 1 : 0
                                Accessible.name: "Clear post text"
                                T.ToolTip.text: Accessible.name
                                onClicked: root.viewModel.clearEditor()
                            }
                        }
                    }
                }

                // Under the text box: the count against LinkedIn's limit and, when the post
                // holds styled letters, what they mean to screen readers and search.
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4

                    Text {
                        objectName: "characterCount"
                        Layout.fillWidth: true
                        text: root.viewModel.characterCountText
                        wrapMode: Text.Wrap
                        font.family: AppStyle.caption.family
                        font.pixelSize: AppStyle.caption.pixelSize
                        font.weight: root.viewModel.isOverLengthLimit ? Font.DemiBold
                                                                      : Font.Normal
                        color: root.viewModel.isNearLengthLimit ? root.warningColor
                                                                : AppStyle.muted
                        Accessible.role: Accessible.StaticText
                        Accessible.name: root.viewModel.isOverLengthLimit
                                         ? text : "Characters: " + text
                    }
                    Text {
                        objectName: "styledHint"
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: root.viewModel.styledCharactersHint
                        wrapMode: Text.Wrap
                        font: AppStyle.caption
                        color: AppStyle.muted
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                // Above the card: which feed's width the "see more" marker folds at.
                RowLayout {
                    objectName: "foldSwitch"
                    spacing: 4
                    Text {
                        text: "\u201CSee more\u201D fold:"
                        font: AppStyle.caption
                        color: AppStyle.muted
                        Layout.rightMargin: 4
                    }
                    FoldWidthButton {
                        objectName: "foldDesktop"
                        text: "Desktop"
                        checked: !fold.phone
                        T.ToolTip.text: "LinkedIn's feed on a computer: 552 pixels wide"
                        onClicked: fold.phone = false
                    }
                    FoldWidthButton {
                        objectName: "foldPhone"
                        text: "Phone"
                        checked: fold.phone
                        T.ToolTip.text: "LinkedIn's app on a phone: 343 pixels wide"
                        onClicked: fold.phone = true
                    }
                }

                // Preview card: the post as LinkedIn will show it.
                Rectangle {
                    objectName: "preview"
                    Layout.fillWidth: true
                    implicitHeight: previewColumn.implicitHeight + 2 * AppStyle.standardMargin
                    color: "white"
                    radius: 8
                    border.width: 1
                    border.color: root.separatorColor
                    clip: true

                    ColumnLayout {
                        id: previewColumn
                        x: AppStyle.standardMargin
                        y: AppStyle.standardMargin
                        width: parent.width - 2 * AppStyle.standardMargin
                        spacing: 12

                        Text {
                            objectName: "connectHint"
                            visible: !root.viewModel.hasProfile
                            text: "Connect LinkedIn to preview your profile."
                            font: AppStyle.subheadline
                            color: AppStyle.muted
                            Accessible.name: text
                        }
                        // The member's picture, name and headline. Built while the account
                        // has a profile: there is none before the first frame, whose session
                        // is handed over after it.
                        Loader {
                            objectName: "authorRow"
                            visible: root.viewModel.hasProfile
                            active: visible
                            sourceComponent: RowLayout {
                                spacing: 10
                                LinkedInProfilePhoto {
                                    objectName: "authorPhoto"
                                    pictureURL: root.viewModel.profilePictureURL
                                    size: 48
                                }
                                ColumnLayout {
                                    spacing: 2
                                    PlainText {
                                        objectName: "authorName"
                                        text: root.viewModel.profileName
                                        font: AppStyle.headline
                                        color: AppStyle.ink
                                    }
                                    PlainText {
                                        objectName: "authorHeadline"
                                        text: root.viewModel.profileHeadline
                                        font: AppStyle.subheadline
                                        color: AppStyle.muted
                                    }
                                }
                            }
                        }
                        // The post's text, one Text for each paragraph: a key press lays out
                        // and draws again only the paragraph it changed.
                        Item {
                            id: previewText
                            objectName: "previewText"
                            readonly property string text: root.viewModel.previewText
                            readonly property font font: AppStyle.body
                            readonly property int lineCount: {
                                let lines = 0
                                for (let i = 0; i < previewParagraphs.count; ++i) {
                                    const paragraph = previewParagraphs.itemAt(i)
                                    if (paragraph)
                                        lines += paragraph.lineCount
                                }
                                return lines
                            }
                            Layout.fillWidth: true
                            implicitHeight: paragraphColumn.implicitHeight
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text

                            PreviewParagraphs {
                                id: paragraphModel
                                text: previewText.text
                            }
                            Column {
                                id: paragraphColumn
                                objectName: "previewParagraphs"
                                width: parent.width
                                Repeater {
                                    id: previewParagraphs
                                    model: paragraphModel
                                    Text {
                                        required property string paragraph
                                        width: paragraphColumn.width
                                        text: paragraph
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        font: previewText.font
                                        color: AppStyle.ink
                                        Accessible.ignored: true
                                    }
                                }
                            }

                            // Where the feed folds this post: found after a pause in typing,
                            // drawn over the card's own text without moving it.
                            PreviewFold {
                                id: fold
                                text: root.viewModel.hasEditorText ? root.viewModel.previewText
                                                                   : ""
                                font: previewText.font
                                cardWidth: previewText.width
                            }

                            Item {
                                id: seeMoreMarker
                                objectName: "seeMoreMarker"
                                visible: fold.folds
                                y: fold.markerY - height / 2
                                width: parent.width
                                height: seeMoreLabel.implicitHeight
                                Accessible.role: Accessible.Separator
                                Accessible.name: "See more fold (an estimate)"

                                // A dashed line: 4 points of ink at 45 %, 3 clear, from
                                // the card's left edge (tiles are centred by default).
                                Image {
                                    objectName: "foldLine"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width
                                    height: 1
                                    source: "FoldDash.png"
                                    // Read on the image thread: the first image file the
                                    // program reads costs the window's thread milliseconds
                                    // (the image formats are looked up), and the marker
                                    // shows only after a pause in typing.
                                    asynchronous: true
                                    fillMode: Image.Tile
                                    horizontalAlignment: Image.AlignLeft
                                    smooth: false
                                }
                                Rectangle {
                                    anchors.right: parent.right
                                    width: seeMoreLabel.implicitWidth + 8
                                    height: parent.height
                                    color: "white"
                                    Text {
                                        id: seeMoreLabel
                                        objectName: "seeMoreLabel"
                                        anchors.centerIn: parent
                                        text: "see more"
                                        font: AppStyle.caption
                                        color: AppStyle.muted
                                    }
                                }
                                HoverHandler {
                                    id: markerHover
                                }
                                T.ToolTip.visible: markerHover.hovered
                                T.ToolTip.delay: 300
                                T.ToolTip.text: "An estimate: LinkedIn's feed shows about three "
                                              + "lines of a post and hides the rest behind "
                                              + "\u201C\u2026see more\u201D. Where it folds "
                                              + "depends on the reader's screen and fonts."
                            }
                        }
                    }
                }

                PlainText {
                    objectName: "statusLine"
                    visible: root.viewModel.hasStatusMessage
                    Layout.fillWidth: true
                    text: root.viewModel.statusMessage
                    wrapMode: Text.Wrap
                    font: AppStyle.subheadline
                    color: AppStyle.muted
                }
                // Brings back the text that a new post or the clear button set aside; built
                // while it is offered.
                Loader {
                    objectName: "undoButton"
                    visible: root.viewModel.canUndoSetAside
                    active: visible
                    Layout.fillWidth: true
                    sourceComponent: SecondaryButton {
                        text: "Undo"
                        onClicked: root.viewModel.undoSetAside()
                    }
                }

                Item { implicitHeight: AppStyle.standardMargin }
            }
        }

        // Action bar, pinned below the scrolling content.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: root.separatorColor
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: AppStyle.standardMargin
            Layout.rightMargin: AppStyle.standardMargin
            Layout.topMargin: 12
            Layout.bottomMargin: 8
            spacing: 10

            SecondaryButton {
                objectName: "saveButton"
                text: "Save draft"
                hoverEnabled: true
                T.ToolTip.visible: hovered
                T.ToolTip.delay: 600
                T.ToolTip.text: "Save draft (Ctrl+S)"
                onClicked: root.viewModel.save()
            }
            PrimaryButton {
                objectName: "postButton"
                text: root.viewModel.isPosting ? "Posting..." : "Post to LinkedIn"
                enabled: !root.busy
                hoverEnabled: true
                T.ToolTip.visible: hovered
                T.ToolTip.delay: 600
                T.ToolTip.text: "Post to LinkedIn (Ctrl+Return)"
                onClicked: root.viewModel.publish()
            }
        }
    }
}
