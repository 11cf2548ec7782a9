import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillet.Shared
import Quillet.Account
import Quillet.SpellCheck

// The settings screen: the AI key card, then either the connect button or, for a connected
// account, the account row, the log-out button, the community row and the feedback bar, and
// the account status line. Every state and action is the view model's.
Rectangle {
    id: root

    required property AccountViewModel viewModel
    // The feedback bar shows only where a feedback form exists.
    property bool showsFeedback: true
    // The spelling card shows only where the editor checks spelling.
    property SpellCheckService spellCheck: null

    // The "Account" row: the navigation stack shows the account screen.
    signal accountRequested()
    // The "Send feedback" bar: the window opens its feedback sheet.
    signal feedbackRequested()

    readonly property string aiKeyCaption: "Use a Gemini key that Google accepts for Gemini API. Free quota, billing, region, and key restrictions are handled by Google."

    color: AppStyle.paper

    // The language chooser needs the list of dictionaries: spell checking starts loading (in
    // the background) once this screen has it.
    Component.onCompleted: if (spellCheck) spellCheck.start()
    onSpellCheckChanged: if (spellCheck) spellCheck.start()

    component Section: ColumnLayout {
        Layout.fillWidth: true
        spacing: 10
    }

    component StatusText: PlainText {
        Layout.fillWidth: true
        font: AppStyle.subheadline
        color: AppStyle.muted
        wrapMode: Text.Wrap
    }

    PageScrollView {
        id: scroller
        anchors.fill: parent

        ColumnLayout {
            width: scroller.availableWidth - 2 * AppStyle.standardMargin
            x: AppStyle.standardMargin
            y: AppStyle.standardMargin
            spacing: 16

            Text {
                objectName: "heading"
                text: "Settings"
                font.family: AppStyle.title2.family
                font.pixelSize: AppStyle.title2.pixelSize
                font.weight: Font.DemiBold
                color: AppStyle.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Section {
                objectName: "aiSection"
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: aiCard.implicitHeight + 2 * AppStyle.standardMargin
                    color: AppStyle.panel
                    radius: AppStyle.cornerRadius

                    ColumnLayout {
                        id: aiCard
                        anchors.fill: parent
                        anchors.margins: AppStyle.standardMargin
                        spacing: 12

                        Text {
                            text: "Gemini API key"
                            font: AppStyle.headline
                            color: AppStyle.ink
                        }
                        TextField {
                            id: apiKeyField
                            objectName: "apiKeyField"
                            Layout.fillWidth: true
                            // Until the stored key has been read, the field says so.
                            placeholderText: root.viewModel.isLoadingAISettings
                                             ? "Loading..." : "Gemini API key"
                            echoMode: TextInput.Password
                            // Kept out of input-method history and suggestions.
                            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                              | Qt.ImhHiddenText
                            text: root.viewModel.apiKey
                            onTextEdited: root.viewModel.apiKey = text
                            Accessible.name: "Gemini API key"
                            background: Rectangle {
                                implicitHeight: 28
                                radius: 5
                                color: AppStyle.panel
                                border.width: 1
                                border.color: apiKeyField.activeFocus
                                              ? AppStyle.ink
                                              : Qt.rgba(AppStyle.ink.r, AppStyle.ink.g,
                                                        AppStyle.ink.b, 0.25)
                            }
                        }
                        SecondaryButton {
                            objectName: "saveAISettingsButton"
                            text: root.viewModel.isSavingAISettings ? "Saving..."
                                                                    : "Save AI settings"
                            enabled: !root.viewModel.isSavingAISettings
                            onClicked: root.viewModel.saveAISettings()
                        }
                        Text {
                            Layout.fillWidth: true
                            text: root.aiKeyCaption
                            font: AppStyle.caption
                            color: AppStyle.muted
                            wrapMode: Text.Wrap
                        }
                        StatusText {
                            objectName: "aiStatusLine"
                            visible: root.viewModel.hasAIStatusMessage
                            text: root.viewModel.aiStatusMessage
                        }
                    }
                }
            }

            Section {
                objectName: "spellingSection"
                visible: root.spellCheck !== null

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: spellingCard.implicitHeight + 2 * AppStyle.standardMargin
                    color: AppStyle.panel
                    radius: AppStyle.cornerRadius

                    ColumnLayout {
                        id: spellingCard
                        anchors.fill: parent
                        anchors.margins: AppStyle.standardMargin
                        spacing: 12

                        Text {
                            text: "Spelling"
                            font: AppStyle.headline
                            color: AppStyle.ink
                        }
                        Switch {
                            id: spellingSwitch
                            objectName: "spellCheckSwitch"
                            text: "Check spelling as I write"
                            checked: root.spellCheck ? root.spellCheck.isEnabled : false
                            onToggled: root.spellCheck.isEnabled = checked
                            Accessible.name: text
                            FocusRing {
                                shown: spellingSwitch.visualFocus
                            }
                        }
                        RowLayout {
                            visible: root.spellCheck !== null
                                     && root.spellCheck.languages.length > 0
                            spacing: 10
                            Text {
                                text: "Language"
                                font: AppStyle.subheadline
                                color: AppStyle.ink
                            }
                            ComboBox {
                                id: languageChooser
                                objectName: "spellCheckLanguage"
                                Layout.fillWidth: true
                                Layout.maximumWidth: 320
                                enabled: spellingSwitch.checked
                                model: root.spellCheck ? root.spellCheck.languages : []
                                currentIndex: root.spellCheck
                                              ? root.spellCheck.languages.indexOf(
                                                    root.spellCheck.language)
                                              : -1
                                displayText: currentIndex >= 0
                                             ? root.spellCheck.languageName(currentText) : ""
                                delegate: ItemDelegate {
                                    required property string modelData
                                    required property int index
                                    width: languageChooser.width
                                    text: root.spellCheck.languageName(modelData)
                                    highlighted: languageChooser.highlightedIndex === index
                                }
                                onActivated: index => root.spellCheck.chooseLanguage(
                                                 root.spellCheck.languages[index])
                                Accessible.name: "Spelling language"
                                FocusRing {
                                    shown: languageChooser.visualFocus
                                }
                            }
                        }
                        Text {
                            objectName: "noDictionaries"
                            visible: root.spellCheck !== null && root.spellCheck.isLoaded
                                     && root.spellCheck.languages.length === 0
                            Layout.fillWidth: true
                            text: "No spelling dictionaries are installed."
                            font: AppStyle.subheadline
                            color: AppStyle.muted
                            wrapMode: Text.Wrap
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "Misspelt words are underlined as you write; right-click one for suggestions. Words you add to the dictionary are shared with your other applications."
                            font: AppStyle.caption
                            color: AppStyle.muted
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            Section {
                visible: root.viewModel.isConnected
                SettingsRow {
                    objectName: "accountRow"
                    text: "Account"
                    symbol: "person.crop.circle"
                    onClicked: root.accountRequested()
                }
            }

            SecondaryButton {
                objectName: "logOutButton"
                visible: root.viewModel.isConnected
                text: root.viewModel.isLoggingOut ? "Logging out..." : "Log out"
                enabled: !root.viewModel.isLoggingOut
                onClicked: root.viewModel.logOut()
            }

            Section {
                visible: root.viewModel.isConnected
                SettingsRow {
                    objectName: "communityRow"
                    text: "Community"
                    symbol: "person.2"
                    onClicked: Qt.openUrlExternally(MakerLinks.communityURL)
                }
            }

            Section {
                visible: root.viewModel.isConnected && root.showsFeedback
                AbstractButton {
                    id: feedbackBar
                    objectName: "feedbackBar"
                    Layout.fillWidth: true
                    text: "Send feedback"
                    topPadding: AppStyle.buttonInset
                    bottomPadding: AppStyle.buttonInset
                    font: AppStyle.headline
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: feedbackBar.clicked()
                    onClicked: root.feedbackRequested()

                    contentItem: Item {
                        implicitHeight: feedbackLabel.implicitHeight
                        Row {
                            id: feedbackLabel
                            anchors.centerIn: parent
                            spacing: 6
                            SymbolImage {
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: "ladybug"
                                pointSize: 16
                                color: "white"
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: feedbackBar.text
                                font: feedbackBar.font
                                color: "white"
                            }
                        }
                    }
                    background: Item {
                        implicitHeight: 16 + 2 * AppStyle.buttonInset
                        Rectangle {
                            anchors.fill: parent
                            radius: AppStyle.cornerRadius
                            color: AppStyle.coral
                            opacity: feedbackBar.down ? AppStyle.pressedOpacity : 1
                        }
                        FocusRing {
                            shown: feedbackBar.visualFocus
                        }
                    }
                }
            }

            // Until the stored account has been read it is neither connected nor signed out.
            StatusText {
                objectName: "loadingAccountLine"
                visible: root.viewModel.isLoadingAccount
                text: "Loading account..."
            }

            PrimaryButton {
                objectName: "connectButton"
                visible: !root.viewModel.isConnected && !root.viewModel.isLoadingAccount
                text: root.viewModel.isConnecting ? "Connecting..." : "Connect LinkedIn"
                enabled: !root.viewModel.isConnecting
                onClicked: root.viewModel.connect()
            }

            StatusText {
                objectName: "statusLine"
                visible: root.viewModel.hasStatusMessage
                text: root.viewModel.statusMessage
            }

            Item {
                implicitHeight: AppStyle.standardMargin
            }
        }
    }
}
