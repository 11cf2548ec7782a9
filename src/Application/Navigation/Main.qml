import QtQuick
import QtQuick.Templates as T
import Quillet.Shared
import Quillet.Insights
import Quillet.Drafts
import Quillet.Editor
import Quillet.Feedback
import Quillet.Account
import Quillet.App
import Quillet.SpellCheck

// The application's one window. Light colours whatever the desktop's theme, lime accent.
// The window and the controls of its first screen are built on the controls' templates, with
// the looks given here: the controls' style and its files are read only when a later screen
// or a popup needs them.
T.ApplicationWindow {
    id: window
    required property MainWindowViewModel viewModel
    required property InsightsViewModel insightsViewModel
    // The screens built by their own features, plugged in by the application; a placeholder
    // shows until then. Each is named by its file, not its type: a type named here would be
    // read, with everything it imports (the feedback form's file dialogs, say), before the
    // window could be built. Each is read when its section is first shown, with its required
    // properties, a function for each signal it answers and a function for each property that
    // follows the window. The editor, shown at start, is read while the window is being built
    // (QuilletDesktopApp asks for it then).
    // The drafts list; opening a draft reaches the window's view model through the application.
    property DraftsViewModel draftsViewModel: null
    property var draftsScreen: draftsViewModel ? ({
        file: "qrc:/Quillet/Drafts/UI/DraftsView.qml",
        properties: { viewModel: draftsViewModel }
    }) : null
    property EditorViewModel editorViewModel: null
    property var editorScreen: editorViewModel ? ({
        file: "qrc:/Quillet/Editor/UI/EditorView.qml",
        properties: { viewModel: editorViewModel, spellCheck: window.spellCheck },
        bindings: { covered: () => window.viewModel.isContentCovered },
        handlers: {
            showDrafts: () => window.viewModel.showDrafts(),
            postSucceeded: () => window.viewModel.showPostedToast()
        }
    }) : null
    // The settings section; its feedback bar opens the window's feedback sheet.
    property AccountViewModel accountViewModel: null
    property var settingsScreen: accountViewModel ? ({
        file: "qrc:/Quillet/Account/UI/AccountSettingsStack.qml",
        properties: { viewModel: accountViewModel, spellCheck: window.spellCheck },
        handlers: { feedbackRequested: () => window.viewModel.openFeedback() }
    }) : null
    property FeedbackViewModel feedbackViewModel: null
    // Spell checking for the editor, with its switch and language in the settings.
    property SpellCheckService spellCheck: null
    property var feedbackScreen: feedbackViewModel ? ({
        file: "qrc:/Quillet/Feedback/UI/FeedbackView.qml",
        properties: { viewModel: feedbackViewModel },
        handlers: { closeRequested: () => window.viewModel.closeFeedback() }
    }) : null

    // Named for the desktop: on Wayland nothing stands in for a window without a title.
    title: "Quillet"
    width: 900
    height: 650
    minimumWidth: 720
    minimumHeight: 500
    visible: true
    color: AppStyle.paper

    palette {
        window: AppStyle.paper
        windowText: AppStyle.ink
        base: AppStyle.panel
        alternateBase: AppStyle.paper
        text: AppStyle.ink
        button: AppStyle.panel
        buttonText: AppStyle.ink
        brightText: AppStyle.panel
        placeholderText: AppStyle.muted
        toolTipBase: AppStyle.panel
        toolTipText: AppStyle.ink
        highlight: AppStyle.lime
        highlightedText: AppStyle.ink
        link: AppStyle.ink
        mid: Qt.rgba(AppStyle.ink.r, AppStyle.ink.g, AppStyle.ink.b, 0.2)
    }

    // Called once the first frame is on screen: the other sections' files are read meanwhile.
    function prepareScreens() {
        splitView.prepareScreens()
    }

    MainSplitView {
        id: splitView
        anchors.fill: parent
        viewModel: window.viewModel
        insightsViewModel: window.insightsViewModel
        draftsScreen: window.draftsScreen
        editorScreen: window.editorScreen
        settingsScreen: window.settingsScreen
        feedbackScreen: window.feedbackScreen
    }
}
