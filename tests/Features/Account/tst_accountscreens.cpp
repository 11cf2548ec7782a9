// The settings and account screens rendered offscreen over the real account view model and
// stores (in-memory keychain, user-defaults file): what each state shows and enables, the
// deletion's confirmation, and where the presses go. Screenshots land beside the test.

#include "AccountHarness.h"
#include "EnchantSpellCheckBackend.h"
#include "LinkedInAuthError.h"
#include "MakerLinks.h"
#include "ScreenView.h"
#include "SpellCheckService.h"
#include "SpellCheckSettings.h"
#include "VisibleItems.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Registers the Shared and Account QML modules so the qrc screens that load() opens can import
// them. The macro is needed when these plugins are linked statically.
Q_IMPORT_QML_PLUGIN(Quillet_SharedPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_AccountPlugin)

using namespace Qt::StringLiterals;
using namespace AccountFixtures;

namespace {

// Looks the control up through visibleItem and returns its "text" property. When no visible item
// has that name, it returns the marker "<hidden>", so the data rows can describe a hidden control
// with the same string as a shown one.
QString textOf(QQuickItem *root, const QString &name)
{
    auto *item = visibleItem(root, name);
    return item ? item->property("text").toString() : u"<hidden>"_s;
}

// Returns an empty string when Qt has no accessible interface for the item. A control with no
// interface then fails against any non-empty expected name.
QString accessibleName(QQuickItem *item)
{
    auto *interface = QAccessible::queryAccessibleInterface(item);
    return interface ? interface->text(QAccessible::Name) : QString();
}

// Records the addresses that would have opened in the browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every https address passed to open(), in the order the presses happened.
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices::setUrlHandler invokes this slot by its name "open", passing the QUrl.
    // Renaming it would send the addresses to the real browser instead.
    void open(const QUrl &url) { opened << url; }
};

// The settings screen's controls by state: a control's text, or "<hidden>".
struct SettingsState {
    // Each field holds a control's text or "<hidden>". The brace initialisers in the data rows
    // fill them in this order: connect, account, logOut, community, feedback, status.
    QString connect, account, logOut, community, feedback, status;
    // Both default to enabled. A row spells them out only to mark a button disabled. For example,
    // "connecting" ends with false for connectButton, and "logging out" needs true, false to reach
    // logOutEnabled.
    bool connectEnabled = true, logOutEnabled = true;
};

} // namespace

// Needed so QTest::addColumn and QFETCH can carry SettingsState inside a QVariant.
Q_DECLARE_METATYPE(SettingsState)

class TestAccountScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a state name with what the screen must show. The test below turns the name
    // into harness calls.
    void settingsScreenFollowsTheAccountState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<SettingsState>("expected");
        const QString hidden = u"<hidden>"_s;

        // Idle and logged out: only the connect button and the status line are visible.
        QTest::newRow("not connected, idle")
            << u"idle"_s << SettingsState{u"Connect LinkedIn"_s, hidden, hidden, hidden, hidden,
                                          u"Logged out."_s};
        // A connect that has not been answered relabels the button "Connecting..." and disables
        // it.
        QTest::newRow("connecting")
            << u"connecting"_s << SettingsState{u"Connecting..."_s, hidden, hidden, hidden, hidden,
                                                u"Logged out."_s,   false};
        QTest::newRow("connected")
            << u"connected"_s << SettingsState{hidden,         u"Account"_s,       u"Log out"_s,
                                               u"Community"_s, u"Send feedback"_s, hidden};
        // The seventh value (true) only fills connectEnabled to reach the eighth. The connect
        // button is hidden here, so its enabled state is never checked.
        QTest::newRow("logging out") << u"loggingOut"_s << SettingsState{hidden,
                                                                         u"Account"_s,
                                                                         u"Logging out..."_s,
                                                                         u"Community"_s,
                                                                         u"Send feedback"_s,
                                                                         hidden,
                                                                         true,
                                                                         false};
        // A refused disconnect keeps every connected control. The server's error text appears in
        // the status line.
        QTest::newRow("log-out refused")
            << u"logOutFailed"_s
            << SettingsState{hidden,         u"Account"_s,       u"Log out"_s,
                             u"Community"_s, u"Send feedback"_s, u"Disconnect failed"_s};
    }
    // Drives the harness into the named state before the screen loads, so the QML sees that state
    // from its first frame.
    void settingsScreenFollowsTheAccountState()
    {
        QFETCH(QString, state);
        QFETCH(SettingsState, expected);
        AccountHarness h;
        auto &vm = h.viewModel();
        // The status line is only expected in the two not-connected states, so the message is
        // seeded only for them.
        if (state == u"idle" || state == u"connecting")
            h.run->session.setStatusMessage(u"Logged out."_s);
        // Nothing answers this connect, so the view model is still connecting when the screen
        // loads.
        if (state == u"connecting")
            vm.connect();
        if (state == u"connected" || state == u"loggingOut" || state == u"logOutFailed")
            h.seedConnectedAccount();
        // The log-out waits in the scripted service. For logOutFailed, fail() answers it at once
        // and resumes the caller inside that call, so the failure is in place before load().
        if (state == u"loggingOut" || state == u"logOutFailed")
            vm.logOut();
        if (state == u"logOutFailed")
            h.auth.fail(linkedInAuthError(LinkedInAuthError::server, u"Disconnect failed"_s));

        auto view = load(h, u"AccountSettingsView"_s);
        QVERIFY(view);
        auto *root = view->rootObject();

        // textOf returns "<hidden>" for absent controls, so each comparison also checks whether
        // the control is visible.
        QCOMPARE(textOf(root, u"connectButton"_s), expected.connect);
        QCOMPARE(textOf(root, u"accountRow"_s), expected.account);
        QCOMPARE(textOf(root, u"logOutButton"_s), expected.logOut);
        QCOMPARE(textOf(root, u"communityRow"_s), expected.community);
        QCOMPARE(textOf(root, u"feedbackBar"_s), expected.feedback);
        QCOMPARE(textOf(root, u"statusLine"_s), expected.status);
        // Enabled state is checked only for a visible button. The connectEnabled default in the
        // connected rows is therefore never tested.
        if (auto *button = visibleItem(root, u"connectButton"_s))
            QCOMPARE(button->isEnabled(), expected.connectEnabled);
        if (auto *button = visibleItem(root, u"logOutButton"_s))
            QCOMPARE(button->isEnabled(), expected.logOutEnabled);
        // Every labelled control is named for assistive technology.
        for (const auto *name : {"connectButton", "accountRow", "logOutButton", "communityRow",
                                 "feedbackBar", "saveAISettingsButton"}) {
            // Hidden controls are skipped. Each visible one must expose its on-screen text as its
            // accessible name.
            if (auto *item = visibleItem(root, QString::fromLatin1(name)))
                QCOMPARE(accessibleName(item), item->property("text").toString());
        }
        // The key field's accessible name is checked against a fixed string rather than its text,
        // because the field shows the typed key.
        QCOMPARE(accessibleName(visibleItem(root, u"apiKeyField"_s)), u"Gemini API key"_s);
        // The file is named after the state, e.g. "settings-loggingOut.png".
        saveScreenshot(*view, u"settings-"_s + state + u".png"_s);

        // Cancels every call still waiting, such as the connect or the log-out started above, so
        // no coroutine is left suspended when the harness is destroyed.
        while (h.auth.pendingCount() > 0)
            h.auth.fail(linkedInAuthError(LinkedInAuthError::cancelled));
    }

    void aiKeyIsSavedFromTheCardAndReportedThere()
    {
        AccountHarness h;
        auto view = load(h, u"AccountSettingsView"_s);
        QVERIFY(view);
        auto *root = view->rootObject();
        auto *field = visibleItem(root, u"apiKeyField"_s);
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(field->property("echoMode").toInt(), 2); // TextInput.Password
        QVERIFY(!visibleItem(root, u"aiStatusLine"_s));

        // The click gives the field keyboard focus so the key clicks reach it.
        click(*view, field);
        // Iterating a string literal includes its terminating '\0'. The check skips it, so "
        // key-42 " sends exactly 8 key clicks, spaces included.
        for (const char key : " key-42 ")
            if (key)
                QTest::keyClick(view.get(), key);
        // While typing, the setting holds the text as entered, with its leading and trailing
        // spaces.
        QCOMPARE(h.run->aiSettings.apiKey(), u" key-42 "_s);
        QCOMPARE(h.keychain.itemCount(), 0); // typing stores nothing
        // Only the save button writes to the keychain.
        click(*view, visibleItem(root, u"saveAISettingsButton"_s));

        QCOMPARE(textOf(root, u"aiStatusLine"_s), u"AI settings saved."_s);
        // After saving, the field shows the key trimmed: " key-42 " becomes "key-42".
        QCOMPARE(field->property("text").toString(), u"key-42"_s);
        // The save is reported on the AI card's own line, not in the account status line.
        QVERIFY(!visibleItem(root, u"statusLine"_s));
        // One save stores exactly one keychain item.
        QCOMPARE(h.keychain.itemCount(), 1);
        saveScreenshot(*view, u"settings-ai-saved.png"_s);
    }

    // A keychain that answers late (an unlock prompt): the screen shows the account and the
    // key as loading, not as signed out, and the save button as busy while a save waits.
    void settingsScreenWaitsForALateKeychain()
    {
        AccountHarness h;
        h.seedConnectedAccount();
        // With holding on, the keychain keeps its answers until releaseAll(). restart() makes the
        // new run read through the holding keychain.
        h.keychain.setHolding(true);
        h.restart();
        auto view = load(h, u"AccountSettingsView"_s);
        QVERIFY(view);
        auto *root = view->rootObject();

        // While the read is held, the account area shows a loading line in place of both the
        // connect button and the account row.
        QCOMPARE(textOf(root, u"loadingAccountLine"_s), u"Loading account..."_s);
        QCOMPARE(textOf(root, u"connectButton"_s), u"<hidden>"_s);
        QCOMPARE(textOf(root, u"accountRow"_s), u"<hidden>"_s);
        auto *field = visibleItem(root, u"apiKeyField"_s);
        QVERIFY(field);
        // The key field shows "Loading..." as its placeholder until the stored key arrives.
        QCOMPARE(field->property("placeholderText").toString(), u"Loading..."_s);
        saveScreenshot(*view, u"settings-loading.png"_s);

        // Releasing the held reads lets the account and the key arrive. The screen updates without
        // being reloaded.
        h.keychain.releaseAll();
        QCOMPARE(textOf(root, u"loadingAccountLine"_s), u"<hidden>"_s);
        QCOMPARE(textOf(root, u"accountRow"_s), u"Account"_s);
        QCOMPARE(field->property("text").toString(), u"ai-key-1"_s);
        QCOMPARE(field->property("placeholderText").toString(), u"Gemini API key"_s);

        auto *save = visibleItem(root, u"saveAISettingsButton"_s);
        // Holding is still on, so the write started by this save waits, and the button shows its
        // busy state.
        click(*view, save);
        QCOMPARE(save->property("text").toString(), u"Saving..."_s);
        QVERIFY(!save->isEnabled());
        QVERIFY(!visibleItem(root, u"aiStatusLine"_s));
        // Holding is turned off before releasing, so the held write is answered and nothing after
        // it is held.
        h.keychain.setHolding(false);
        h.keychain.releaseAll();
        QCOMPARE(save->property("text").toString(), u"Save AI settings"_s);
        QVERIFY(save->isEnabled());
        QCOMPARE(textOf(root, u"aiStatusLine"_s), u"AI settings saved."_s);
    }

    void rowsOpenTheCommunityAndAskForFeedback()
    {
        AccountHarness h;
        h.seedConnectedAccount();
        auto view = load(h, u"AccountSettingsStack"_s);
        QVERIFY(view);
        auto *root = view->rootObject();
        UrlRecorder recorder;
        // The handler is process-wide, so https addresses go to the recorder instead of the
        // browser. It is removed again before the comparisons.
        QDesktopServices::setUrlHandler(u"https"_s, &recorder, "open");
        // The string-based SIGNAL form is used because feedbackRequested is declared on the QML
        // root object, not in C++.
        QSignalSpy feedback(root, SIGNAL(feedbackRequested()));

        click(*view, visibleItem(root, u"communityRow"_s));
        click(*view, visibleItem(root, u"feedbackBar"_s));
        QDesktopServices::unsetUrlHandler(u"https"_s);

        // Exactly one address: the community row opens it. The feedback bar opens nothing and only
        // emits feedbackRequested.
        QCOMPARE(recorder.opened, QList<QUrl>{MakerLinks::communityURL()});
        QCOMPARE(feedback.size(), 1);
    }

    void accountCardShowsTheProfile_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("shownHeadline");
        QTest::addColumn<QString>("screenshot");
        // Surrounding spaces are trimmed: " Compilers " is shown as "Compilers".
        QTest::newRow("with headline")
            << true << u" Compilers "_s << u"Compilers"_s << u"account-profile.png"_s;
        // A headline of only spaces hides the headline line entirely.
        QTest::newRow("blank headline")
            << true << u"  "_s << u"<hidden>"_s << u"account-no-headline.png"_s;
        QTest::newRow("not connected")
            << false << QString() << u"<hidden>"_s << u"account-not-connected.png"_s;
    }
    void accountCardShowsTheProfile()
    {
        QFETCH(bool, connected);
        QFETCH(QString, headline);
        QFETCH(QString, shownHeadline);
        QFETCH(QString, screenshot);
        AccountHarness h;
        // Only connected rows get a session token, carrying the fixture's profile with this row's
        // headline.
        if (connected) {
            auto account = token();
            account.profile.headline = headline;
            h.run->session.setToken(account);
        }
        auto view = load(h, u"AccountDetailView"_s);
        QVERIFY(view);
        auto *root = view->rootObject();

        QCOMPARE(textOf(root, u"notConnected"_s), connected ? u"<hidden>"_s : u"Not connected."_s);
        // The name comes from the token() fixture's profile.
        QCOMPARE(textOf(root, u"profileName"_s), connected ? u"Ada Example"_s : u"<hidden>"_s);
        QCOMPARE(textOf(root, u"profileHeadline"_s), shownHeadline);
        QCOMPARE(textOf(root, u"registered"_s),
                 connected ? h.viewModel().registeredText() : u"<hidden>"_s);
        QCOMPARE(textOf(root, u"deleteAccountButton"_s),
                 connected ? u"Delete account"_s : u"<hidden>"_s);
        QCOMPARE(bool(visibleItem(root, u"profilePhoto"_s)), connected);
        saveScreenshot(*view, screenshot);

        // Disconnected while the screen is open: the card and the bar follow.
        h.run->session.disconnect();
        // Disconnecting the session while the card is open switches it to "Not connected." without
        // a reload.
        QCOMPARE(textOf(root, u"notConnected"_s), u"Not connected."_s);
        // The delete bar disappears once the account is gone.
        QVERIFY(!visibleItem(root, u"deleteBar"_s));
    }

    void deletionAsksFirstThenClosesTheScreen()
    {
        AccountHarness h;
        h.seedConnectedAccount();
        auto view = load(h, u"AccountSettingsStack"_s);
        QVERIFY(view);
        auto *root = view->rootObject();
        click(*view, visibleItem(root, u"accountRow"_s));
        // The account screen is pushed onto the stack, so visibility and the busy flag are waited
        // for rather than read at once.
        QTRY_VERIFY(visibleItem(root, u"deleteAccountButton"_s));
        QTRY_VERIFY(!root->property("busy").toBool());
        saveScreenshot(*view, u"account-connected.png"_s);

        // The bar's button only opens the overlay; "Cancel" closes it and changes nothing.
        click(*view, visibleItem(root, u"deleteAccountButton"_s));
        QVERIFY(visibleItem(root, u"deleteConfirmation"_s));
        QCOMPARE(textOf(root, u"confirmationTitle"_s), u"Delete account?"_s);
        QCOMPARE(textOf(root, u"confirmationText"_s),
                 u"This deletes your LinkedIn connection, drafts, local authorization token, "
                 "and AI API key. Support, legal, and security records may be retained where "
                 "required."_s);
        saveScreenshot(*view, u"account-confirmation.png"_s);
        // A press on the dimming layer does nothing.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(5, 5));
        // The overlay is still open after the press on the dimming layer at (5, 5).
        QVERIFY(visibleItem(root, u"deleteConfirmation"_s));
        click(*view, visibleItem(root, u"cancelDeleteButton"_s));
        QVERIFY(!visibleItem(root, u"deleteConfirmation"_s));
        // Opening and cancelling the overlay made no server call.
        QVERIFY(h.auth.calls().isEmpty());
        QVERIFY(h.viewModel().isConnected());

        // Confirmed: the overlay closes at once and the bar reads "Deleting..." until the
        // server answers.
        click(*view, visibleItem(root, u"deleteAccountButton"_s));
        click(*view, visibleItem(root, u"confirmDeleteButton"_s));
        QVERIFY(!visibleItem(root, u"deleteConfirmation"_s));
        // Confirming makes exactly one call, the account deletion, and it stays waiting until the
        // test answers it.
        QCOMPARE(h.auth.calls().size(), 1);
        QCOMPARE(textOf(root, u"deleteAccountButton"_s), u"Deleting..."_s);
        QVERIFY(!visibleItem(root, u"deleteAccountButton"_s)->isEnabled());
        // Local drafts are still there while the server has not answered.
        QCOMPARE(h.run->draftStore.drafts().size(), 1);
        saveScreenshot(*view, u"account-deleting.png"_s);

        // A successful answer pops the stack back to depth 1, the settings screen, which then
        // shows the signed-out state and the deletion message.
        h.auth.succeed();
        QTRY_COMPARE(root->property("depth").toInt(), 1);
        QTRY_VERIFY(!root->property("busy").toBool());
        QCOMPARE(textOf(root, u"connectButton"_s), u"Connect LinkedIn"_s);
        QCOMPARE(textOf(root, u"statusLine"_s), u"Account deleted."_s);
        // A successful deletion leaves no item in the keychain.
        QCOMPARE(h.keychain.itemCount(), 0);
        saveScreenshot(*view, u"settings-after-deletion.png"_s);
    }

    // From the keyboard: the confirmation takes the focus on its "Cancel", Tab stays between
    // its two buttons, and Escape closes it without deleting, back on the bar's button.
    void confirmationWorksFromTheKeyboard()
    {
        AccountHarness h;
        h.seedConnectedAccount();
        auto view = load(h, u"AccountDetailView"_s);
        QVERIFY(view);
        // The window must be active before key clicks can move focus.
        view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        auto *root = view->rootObject();
        auto *bar = visibleItem(root, u"deleteAccountButton"_s);
        // Tabs to the delete button at most 10 times. The limit keeps a broken focus chain from
        // looping forever; the comparison after the loop reports the failure.
        for (int step = 0; step < 10 && view->activeFocusItem() != bar; ++step)
            QTest::keyClick(view.get(), Qt::Key_Tab);
        QCOMPARE(view->activeFocusItem(), bar);

        // Space presses the focused bar button, which opens the confirmation.
        QTest::keyClick(view.get(), Qt::Key_Space);
        QVERIFY(visibleItem(root, u"deleteConfirmation"_s));
        auto *cancel = visibleItem(root, u"cancelDeleteButton"_s);
        auto *confirm = visibleItem(root, u"confirmDeleteButton"_s);
        QCOMPARE(view->activeFocusItem(), cancel);
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QCOMPARE(view->activeFocusItem(), confirm);
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QCOMPARE(view->activeFocusItem(), cancel);
        // Shift+Backtab goes from "Cancel" back round to the confirm button, so focus wraps in
        // both directions.
        QTest::keyClick(view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(view->activeFocusItem(), confirm);
        saveScreenshot(*view, u"account-confirmation-keyboard.png"_s);

        // Escape closes the overlay and returns focus to the bar's button.
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QVERIFY(!visibleItem(root, u"deleteConfirmation"_s));
        QCOMPARE(view->activeFocusItem(), bar);
        QVERIFY(h.auth.calls().isEmpty());
        QVERIFY(h.viewModel().isConnected());
    }

    void failedDeletionStaysOnTheAccountScreen()
    {
        AccountHarness h;
        h.seedConnectedAccount();
        auto view = load(h, u"AccountDetailView"_s);
        QVERIFY(view);
        auto *root = view->rootObject();
        // Watches whether the screen asks to be closed. A failed deletion must not ask.
        QSignalSpy dismissed(root, SIGNAL(dismissRequested()));

        click(*view, visibleItem(root, u"deleteAccountButton"_s));
        click(*view, visibleItem(root, u"confirmDeleteButton"_s));
        // fail() resumes the caller at once, so the screen's reaction can be checked straight
        // away.
        h.auth.fail(linkedInAuthError(LinkedInAuthError::server, u"Try again later"_s));

        QCOMPARE(dismissed.size(), 0);
        QCOMPARE(textOf(root, u"deleteAccountButton"_s), u"Delete account"_s);
        QVERIFY(visibleItem(root, u"deleteAccountButton"_s)->isEnabled());
        QCOMPARE(textOf(root, u"statusLine"_s), u"Try again later"_s);
        // A failed deletion keeps the local draft.
        QCOMPARE(h.run->draftStore.drafts().size(), 1);
        saveScreenshot(*view, u"account-deletion-failed.png"_s);
    }

    // The spelling card: the switch and the language, kept in the settings file; the chooser
    // lists the installed dictionaries by name.
    void spellingCardKeepsTheSwitchAndTheLanguage()
    {
        AccountHarness h;
        // The spelling settings are stored in the run's user-defaults file, which the comparisons
        // below read back.
        SpellCheckSettings settings(h.run->defaults);
        // The service is given the language list {"en-US"}.
        SpellCheckService service(settings, std::make_unique<EnchantSpellCheckBackend>(),
                                  {u"en-US"_s});
        // A taller view than the default 640 so the spelling card fits on screen.
        auto view = load(h, u"AccountSettingsView"_s, {520, 900});
        QVERIFY(view);
        auto *root = view->rootObject();
        // The spelling section stays hidden until a service is assigned to the root's spellCheck
        // property.
        QVERIFY(!visibleItem(root, u"spellingSection"_s));
        root->setProperty("spellCheck", QVariant::fromValue(&service));
        // Loading dictionaries can be slow, so this waits up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(service.isLoaded(), 20000);

        auto *chooser = visibleItem(root, u"spellCheckLanguage"_s);
        QVERIFY(chooser);
        QCOMPARE(chooser->property("displayText").toString(), u"English (United States)"_s);
        QCOMPARE(accessibleName(chooser), u"Spelling language"_s);
        auto *toggle = visibleItem(root, u"spellCheckSwitch"_s);
        QVERIFY(toggle);
        QCOMPARE(accessibleName(toggle), u"Check spelling as I write"_s);
        QVERIFY(toggle->property("checked").toBool());
        saveScreenshot(*view, u"settings-spelling.png"_s);

        click(*view, toggle);
        QVERIFY(!service.isEnabled());
        // The switch's state is stored as the bytes "off" or "on".
        QCOMPARE(h.run->defaults.data(SpellCheckSettings::enabledKey), QByteArray("off"));
        // The language chooser is disabled while checking is off.
        QVERIFY(!chooser->isEnabled());
        click(*view, toggle);
        QVERIFY(service.isEnabled());
        QCOMPARE(h.run->defaults.data(SpellCheckSettings::enabledKey), QByteArray("on"));

        // Choosing from the list keeps the choice.
        click(*view, chooser);
        QQuickItem *entry = nullptr;
        // The list opens asynchronously under the window's content item. The entry is found by its
        // display name and retried until it appears.
        QTRY_VERIFY((entry = popupItem(view->contentItem(), u"English (United States)"_s)));
        saveScreenshot(*view, u"settings-spelling-languages.png"_s);
        click(*view, entry);
        // Picking "English (United States)" stores "en_US", with an underscore, although the
        // service was given "en-US".
        QCOMPARE(settings.language(), u"en_US"_s);
        QCOMPARE(h.run->defaults.data(SpellCheckSettings::languageKey), QByteArray("en_US"));
    }

private:
    // A visible entry of an open list showing `text`.
    static QQuickItem *popupItem(QQuickItem *under, const QString &text)
    {
        // Depth-first search. A child that is not visible is skipped together with its whole
        // subtree.
        for (auto *child : under->childItems()) {
            if (!child->isVisible())
                continue;
            // Only item delegates match, so a label or the chooser's own display text with the
            // same words is not returned.
            if (child->inherits("QQuickItemDelegate") && child->property("text").toString() == text)
                return child;
            if (auto *found = popupItem(child, text))
                return found;
        }
        // nullptr tells the QTRY_VERIFY caller to try again.
        return nullptr;
    }

    // Returns nullptr when the QML fails to load (its errors are printed) or the window never
    // becomes exposed. Callers check the result with QVERIFY.
    static std::unique_ptr<QQuickView> load(AccountHarness &h, const QString &screen,
                                            QSize size = {520, 640})
    {
        auto view = std::make_unique<QQuickView>();
        // Screens are loaded from the Account UI resources by file name, with the harness's view
        // model handed to the screen.
        loadScreen(*view, u"qrc:/Quillet/Account/UI/"_s + screen + u".qml"_s, &h.viewModel(), size);
        if (view->status() != QQuickView::Ready) {
            qWarning() << view->errors();
            return nullptr;
        }
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        return view;
    }

    static void click(QQuickView &view, QQuickItem *item)
    {
        QVERIFY(item);
        // Clicks the item's centre mapped into scene coordinates, which for a QQuickView are the
        // window coordinates the mouse click needs.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    }

    static void saveScreenshot(QQuickView &view, const QString &name)
    {
        const QImage image = view.grabWindow();
        QVERIFY(!image.isNull());
        // Saves the image into the directory of the test executable.
        QVERIFY(image.save(QCoreApplication::applicationDirPath() + u'/' + name));
    }
};

QTEST_MAIN(TestAccountScreens)
#include "tst_accountscreens.moc"
