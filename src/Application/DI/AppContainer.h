#pragma once

#include "AISettingsStore.h"
#include "AccountViewModel.h"
#include "AppConfiguration.h"
#include "AuthTokenStore.h"
#include "DBusUserNotificationCenter.h"
#include "DraftStore.h"
#include "DraftsViewModel.h"
#include "EditorRecovery.h"
#include "EditorViewModel.h"
#include "EnchantSpellCheckBackend.h"
#include "FeedbackService.h"
#include "FeedbackViewModel.h"
#include "InsightsViewModel.h"
#include "KeychainAIAPIKeyStore.h"
#include "LazySignInSheet.h"
#include "LinkedInAuthService.h"
#include "LinkedInPostService.h"
#include "LinkedInSessionStore.h"
#include "MainWindowViewModel.h"
#include "NaturalizeService.h"
#include "NotificationReminderService.h"
#include "SecretServiceKeychain.h"
#include "SpellCheckService.h"
#include "SpellCheckSettings.h"
#include "SyncedDraftsService.h"
#include "UserDefaults.h"
#include "UserDefaultsDraftRepository.h"
#include "WindowSize.h"

class QQmlEngine;

// The composition root: creates every long-lived store, service and view model exactly once,
// in a fixed order, and holds them for the life of the process. Building it reads the
// signed-out draft snapshot; it reads nothing from the keychain, makes no network request and
// asks for no notification permission. The stored LinkedIn token is read once the window is
// on screen (windowShown()), and so is the AI key.
class AppContainer {
public:
    // `engine` hosts the sign-in sheet when it is first needed; `userDefaultsFile` is the
    // per-user settings file and `recoveryFile` the copy of the editor's unsaved text (the
    // standard ones in the application).
    AppContainer(AppConfiguration configuration, QQmlEngine &engine,
                 const QString &userDefaultsFile = UserDefaults::standardFilePath(),
                 const QString &recoveryFile = EditorRecovery::standardFilePath());
    AppContainer(const AppContainer &) = delete;
    AppContainer &operator=(const AppContainer &) = delete;

    // Platform services shared by several objects.
    UserDefaults userDefaults;
    SecretServiceKeychain keychain;
    DBusUserNotificationCenter notificationCenter;

    UserDefaultsDraftRepository draftRepository;
    AuthTokenStore tokenStore;
    const AppConfiguration configuration;
    LazySignInSheet signInSheet;
    LinkedInAuthService authService;
    LinkedInPostService postService;
    NaturalizeService naturalizeService;
    FeedbackService feedbackService;
    NotificationReminderService notificationReminderService;

private:
    // Owned here but used only by the draft store.
    SyncedDraftsService m_syncService;
    KeychainAIAPIKeyStore m_aiKeyStore;

public:
    DraftStore draftStore;
    // Reads the copy of the editor's unsaved text left by an earlier run.
    EditorRecovery editorRecovery;
    LinkedInSessionStore linkedInSessionStore;
    AISettingsStore aiSettingsStore;
    DraftsViewModel draftsViewModel;
    EditorViewModel editorViewModel;
    AccountViewModel accountViewModel;
    InsightsViewModel insightsViewModel;
    FeedbackViewModel feedbackViewModel;
    MainWindowViewModel mainWindowViewModel;
    WindowSize windowSize;
    // Spell checking in the editor: its settings in the settings file, the dictionary loaded
    // in the background when first needed.
    SpellCheckSettings spellCheckSettings;
    SpellCheckService spellCheckService;

    // The window's first frame is on screen, which needs neither the account nor the
    // dictionary: starts reading the stored LinkedIn token and AI key (from the keychain,
    // which may be slow to answer or ask the user to unlock it), hands the session over once
    // the token has arrived, and lets the spell checker read its dictionary.
    void windowShown();

private:
    void handOverSession();
    void syncReminder();
};
