#include "AppContainer.h"

#include "AppTelemetry.h"
#include "InsightCatalog.h"

#include <QLocale>

AppContainer::AppContainer(AppConfiguration configuration_, QQmlEngine &engine,
                           const QString &userDefaultsFile, const QString &recoveryFile)
    : userDefaults(userDefaultsFile)
    , draftRepository(configuration_.storage.draftsKey, userDefaults)
    , tokenStore(keychain, configuration_.storage.linkedInTokenKey)
    , configuration(std::move(configuration_))
    , signInSheet(engine)
    , authService(configuration.api.baseURL, configuration.linkedIn.callbackURLScheme, tokenStore,
                  signInSheet)
    , postService(configuration.api.baseURL)
    , feedbackService(configuration.api.baseURL)
    , notificationReminderService(configuration.api.baseURL, userDefaults, notificationCenter,
                                  AppTelemetry::function())
    , m_syncService(configuration.api.baseURL)
    , m_aiKeyStore(keychain)
    , draftStore(draftRepository, &m_syncService, AppTelemetry::function())
    , editorRecovery(draftStore, recoveryFile)
    , linkedInSessionStore(tokenStore, LinkedInSessionStore::Restore::whenAsked)
    , aiSettingsStore(m_aiKeyStore, AISettingsStore::Restore::whenAsked)
    , draftsViewModel(draftStore)
    , editorViewModel(draftStore, linkedInSessionStore, authService, postService, naturalizeService,
                      aiSettingsStore, AppTelemetry::function())
    , accountViewModel(authService, linkedInSessionStore, draftStore, aiSettingsStore,
                       AppTelemetry::function())
    , insightsViewModel(InsightCatalog::builtIn(), InsightsViewModel::desktopOpener(),
                        AppTelemetry::function())
    , feedbackViewModel(feedbackService, linkedInSessionStore, FeedbackViewModel::desktopOpener(),
                        AppTelemetry::function())
    , mainWindowViewModel(MainWindowViewModel::Actions{
          [this] { handOverSession(); },
          [this] { syncReminder(); },
          AppTelemetry::function(),
      })
    , windowSize(userDefaults)
    , spellCheckSettings(userDefaults)
    , spellCheckService(spellCheckSettings, std::make_unique<EnchantSpellCheckBackend>(),
                        QLocale::system().uiLanguages())
{
    // While the window is built and the keychain then looks up the token, the stored drafts of
    // the account it names are decoded on worker threads, ready for the hand-over: decoded then,
    // megabytes of drafts held the window.
    draftRepository.decodeInBackground();
    QObject::connect(&linkedInSessionStore, &LinkedInSessionStore::tokenChanged,
                     &mainWindowViewModel, &MainWindowViewModel::sessionTokenChanged);
    // A restore that finds no token changes none, yet ends the unknown state: the signed-out
    // session is handed over then. (A restored token was announced as a change just before.)
    QObject::connect(&linkedInSessionStore, &LinkedInSessionStore::isLoadingChanged,
                     &mainWindowViewModel, [this] {
                         if (!linkedInSessionStore.token())
                             mainWindowViewModel.sessionTokenChanged();
                     });
    QObject::connect(&draftsViewModel, &DraftsViewModel::draftOpened, &mainWindowViewModel,
                     &MainWindowViewModel::openDraftInEditor);
    // Dismissing the feedback sheet discards the form, so it opens empty next time.
    QObject::connect(&mainWindowViewModel, &MainWindowViewModel::showsFeedbackChanged,
                     &feedbackViewModel, [this] {
                         if (!mainWindowViewModel.showsFeedback())
                             feedbackViewModel.reset();
                     });
}

void AppContainer::windowShown()
{
    linkedInSessionStore.restoreStored();
    aiSettingsStore.restoreStored();
    mainWindowViewModel.contentShown();
    spellCheckService.release();
}

// While the stored token is still on its way, the session is unknown: handing over "signed
// out" would switch the editor to the signed-out drafts, and the reminder would be asked for
// without the account. Both happen once a token arrives, which the session store announces
// as a change, or ends loading without one.
// Each account the store serves gets back the text it held when the program last stopped,
// whenever that account comes: at start, or once it is connected again.
void AppContainer::handOverSession()
{
    if (linkedInSessionStore.isLoading())
        return;
    draftStore.setSession(linkedInSessionStore.token());
    editorRecovery.restore();
}

void AppContainer::syncReminder()
{
    if (linkedInSessionStore.isLoading())
        return;
    // Runs on its own; the reminder reports failures only as a usage event.
    notificationReminderService.syncTodayReminder(linkedInSessionStore.token());
}
