// The account view model's three actions against real stores and a scripted server: what
// each does while the server is asked, after it answers, and what a new run finds.

#include "AccountHarness.h"
#include "LinkedInAuthError.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace AccountFixtures;

using Events = QList<AppTelemetryEvent>;
using Kind = ScriptedAccountAuth::Kind;

namespace {

// Wraps the message in a server-kind LinkedIn auth error, so a test can check that the server's
// own text becomes the view model's status message.
Error serverError(const QString &message)
{
    return linkedInAuthError(LinkedInAuthError::server, message);
}

} // namespace

// Each test builds a fresh AccountHarness and drives the view model. The scripted auth holds every
// request pending until the test settles it with succeed or fail, which lets the test check the
// state both while the server is asked and after it answers. Then restart shows what a new run
// reads back from the stores.
class TestAccountViewModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Three ways a connect can end: success, a cancel in the authorization sheet, and a transport
    // error. Only success adds the connected event, and each failure's error text becomes the
    // status line.
    void connectEndsWithTheOutcome_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<Error>("error");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Events>("events");

        QTest::newRow("connected") << true << Error() << QString()
                                   << Events{AppTelemetryEvent::linkedInConnectStarted,
                                             AppTelemetryEvent::linkedInConnected};
        QTest::newRow("cancelled in the sheet")
            << false << linkedInAuthError(LinkedInAuthError::cancelled)
            << u"LinkedIn authorization was cancelled."_s
            << Events{AppTelemetryEvent::linkedInConnectStarted};
        QTest::newRow("network error")
            << false << Error::transport(u"Connection refused"_s) << u"Connection refused"_s
            << Events{AppTelemetryEvent::linkedInConnectStarted};
    }
    void connectEndsWithTheOutcome()
    {
        QFETCH(bool, succeeds);
        QFETCH(Error, error);
        QFETCH(QString, message);
        QFETCH(Events, events);
        AccountHarness h;
        auto &vm = h.viewModel();
        // A stale status line is seeded first. The test can then see that connect leaves it in
        // place while waiting, and replaces or clears it only once the server answers.
        h.run->session.setStatusMessage(u"An earlier error"_s);
        QSignalSpy flag(&vm, &AccountViewModel::isConnectingChanged);

        // connect only starts the request. The scripted auth keeps it pending, which is why the
        // busy flag, the started event and the single pending request can be checked before any
        // answer.
        vm.connect();
        QVERIFY(vm.isConnecting());
        QCOMPARE(h.events, Events{AppTelemetryEvent::linkedInConnectStarted});
        QCOMPARE(h.auth.pendingCount(), 1);
        QCOMPARE(vm.statusMessage(), u"An earlier error"_s);

        if (succeeds)
            h.auth.succeed(token());
        else
            h.auth.fail(error);

        QVERIFY(!vm.isConnecting());
        // Two notifications: one when connecting turns on, and one when it turns off after the
        // answer.
        QCOMPARE(flag.size(), 2);
        QCOMPARE(vm.isConnected(), succeeds);
        QCOMPARE(vm.hasStatusMessage(), !succeeds);
        QCOMPARE(vm.statusMessage(), message);
        QCOMPARE(h.events, events);
        // The session store stored the token: a new run is connected exactly when this one is.
        h.restart();
        QCOMPARE(h.viewModel().isConnected(), succeeds);
        // The status line is not carried into a new run, even in the failure rows.
        QVERIFY(!h.viewModel().hasStatusMessage());
    }

    void logOut_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("serverFails");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("connectedAfterRestart");

        QTest::newRow("server agrees") << true << false << u"Logged out."_s << false;
        QTest::newRow("server refuses: account kept")
            << true << true << u"Disconnect failed upstream"_s << true;
        // With no seeded account, logOut sends no request and finishes at once with "Logged out.",
        // so isLoggingOut never turns on.
        QTest::newRow("no account: no request") << false << false << u"Logged out."_s << false;
    }
    void logOut()
    {
        QFETCH(bool, connected);
        QFETCH(bool, serverFails);
        QFETCH(QString, message);
        QFETCH(bool, connectedAfterRestart);
        AccountHarness h;
        if (connected)
            h.seedConnectedAccount();
        auto &vm = h.viewModel();

        vm.logOut();
        // The busy flag is on only while a request is outstanding. In the no-account row, logOut
        // returns already finished.
        QVERIFY(vm.isLoggingOut() || !connected);
        if (connected) {
            QCOMPARE(h.auth.calls().size(), 1);
            QCOMPARE(h.auth.calls().at(0).kind, Kind::disconnect);
            QCOMPARE(h.auth.calls().at(0).memberID, u"member-1"_s);
            QCOMPARE(h.auth.calls().at(0).accessToken, u"access-1"_s);
            // Until the server answers, the account stays connected locally: nothing is removed on
            // the strength of the request alone.
            QVERIFY(vm.isConnected());
            // A refusal keeps the account and shows the server's message. connectedAfterRestart is
            // true in that row, so the token also stays stored.
            if (serverFails)
                h.auth.fail(serverError(message));
            else
                h.auth.succeed();
        } else {
            QVERIFY(h.auth.calls().isEmpty());
        }

        QVERIFY(!vm.isLoggingOut());
        QCOMPARE(vm.statusMessage(), message);
        QCOMPARE(vm.isConnected(), connectedAfterRestart);
        // Neither outcome of a log-out records telemetry.
        QVERIFY(h.events.isEmpty());
        h.restart();
        QCOMPARE(h.viewModel().isConnected(), connectedAfterRestart);
        // Only the account's own data goes with a log-out: the AI key stays.
        QCOMPARE(h.run->aiSettings.apiKey(), connected ? u"ai-key-1"_s : QString());
    }

    void deletionClearsEverythingInOrderThenRunsOnSuccess()
    {
        AccountHarness h;
        h.seedConnectedAccount();
        auto &run = *h.run;
        QCOMPARE(run.draftStore.drafts().size(), 1);
        // Drops whatever seeding logged, so the log holds only the steps of deleteAccount.
        h.log.clear();
        // The scripted auth reports its own steps into the same list, so their order against the
        // stores' signals can be checked.
        h.auth.log = [&](const QString &step) { h.log << step; };
        // The draft store may announce its emptied list more than once; once is the step.
        connect(&run.draftStore, &DraftStore::draftsChanged, this, [&] {
            if (h.log.last() != u"drafts")
                h.log << u"drafts"_s;
        });
        connect(&run.session, &LinkedInSessionStore::tokenChanged, this,
                [&] { h.log << u"token"_s; });
        connect(&run.aiSettings, &AISettingsStore::apiKeyChanged, this,
                [&] { h.log << u"ai key"_s; });
        // Logging the message text itself puts "Account deleted." at its place in the sequence.
        connect(&run.session, &LinkedInSessionStore::statusMessageChanged, this,
                [&] { h.log << run.session.statusMessage(); });
        // The bool goes through arg as a number, giving busy=1 or busy=0.
        connect(&run.viewModel, &AccountViewModel::isDeletingAccountChanged, this,
                [&] { h.log << u"busy=%1"_s.arg(run.viewModel.isDeletingAccount()); });
        int successes = 0;

        run.viewModel.deleteAccount([&] {
            ++successes;
            h.log << u"onSuccess"_s;
        });
        QCOMPARE(h.auth.calls().size(), 1);
        QCOMPARE(h.auth.calls().at(0).kind, Kind::deleteAccount);
        QCOMPARE(h.auth.calls().at(0).memberID, u"member-1"_s);
        QCOMPARE(h.auth.calls().at(0).accessToken, u"access-1"_s);
        // Nothing local goes before the server has answered.
        QCOMPARE(h.log, QStringList{u"busy=1"_s});
        // The account and its draft are still there while the request is pending.
        QVERIFY(run.viewModel.isConnected());
        QCOMPARE(run.draftStore.drafts().size(), 1);

        h.auth.succeed();

        QCOMPARE(successes, 1);
        // The pinned order: drafts, then token, then AI key are cleared, then the ephemeral step
        // and the status message, then busy turns off, then the account_deleted step. The caller's
        // onSuccess comes last. Any reordering inside deleteAccount fails here.
        QCOMPARE(h.log.join(u", "_s), u"busy=1, drafts, token, ai key, ephemeral, "
                                      "Account deleted., busy=0, account_deleted, onSuccess"_s);
        QCOMPARE(h.auth.ephemeralRequests(), 1);
        QVERIFY(!run.viewModel.isConnected());
        QVERIFY(!run.viewModel.hasProfile());
        QVERIFY(run.draftStore.drafts().isEmpty());
        QVERIFY(run.aiSettings.apiKey().isEmpty());
        // Every keychain item is gone, not only the ones this run changed.
        QCOMPARE(h.keychain.itemCount(), 0);

        // Nothing comes back in a new run: no token, no key, no drafts of either owner.
        h.restart();
        QVERIFY(!h.run->session.token());
        QVERIFY(h.run->aiSettings.apiKey().isEmpty());
        QVERIFY(h.run->draftStore.drafts().isEmpty());
        // The member's stored snapshot and sync queue are read from the repository directly,
        // beyond what the new run's draft store shows.
        QVERIFY(h.run->repository.loadSnapshot(u"member-1"_s).drafts.isEmpty());
        QVERIFY(h.run->repository.loadSyncMutations(u"member-1"_s).isEmpty());
    }

    // A refused deletion keeps everything. There is no callback, no ephemeral request and no
    // telemetry, and the token, AI key and draft all survive a restart.
    void failedDeletionKeepsEverything()
    {
        AccountHarness h;
        h.seedConnectedAccount();
        auto &vm = h.viewModel();
        bool succeeded = false;

        vm.deleteAccount([&] { succeeded = true; });
        QVERIFY(vm.isDeletingAccount());
        h.auth.fail(serverError(u"Account deletion is unavailable"_s));

        QVERIFY(!vm.isDeletingAccount());
        QVERIFY(!succeeded);
        QCOMPARE(vm.statusMessage(), u"Account deletion is unavailable"_s);
        QVERIFY(vm.isConnected());
        // Zero here shows that the ephemeral request happens only after the server agrees.
        QCOMPARE(h.auth.ephemeralRequests(), 0);
        QVERIFY(h.events.isEmpty());
        h.restart();
        QVERIFY(h.viewModel().isConnected());
        QCOMPARE(h.run->aiSettings.apiKey(), u"ai-key-1"_s);
        QCOMPARE(h.run->draftStore.drafts().size(), 1);
        QCOMPARE(h.run->draftStore.drafts().at(0).body, u"Account draft"_s);
    }

    // With no account, deleteAccount asks no server. It still clears the local drafts and the
    // keychain, records accountDeleted, and emits accountDeleted once.
    void deletionWithoutAnAccountClearsLocalDataWithoutAsking()
    {
        AccountHarness h;
        h.run->draftStore.setEditorText(u"Signed-out draft"_s);
        h.run->draftStore.saveCurrentDraft();
        h.run->aiSettings.setApiKey(u"ai-key-1"_s);
        h.run->aiSettings.save();
        QSignalSpy deleted(&h.viewModel(), &AccountViewModel::accountDeleted);

        // Called without a success callback.
        h.viewModel().deleteAccount();

        QVERIFY(h.auth.calls().isEmpty());
        QCOMPARE(deleted.size(), 1);
        QVERIFY(!h.viewModel().isDeletingAccount());
        QCOMPARE(h.viewModel().statusMessage(), u"Account deleted."_s);
        QCOMPARE(h.events, Events{AppTelemetryEvent::accountDeleted});
        QCOMPARE(h.auth.ephemeralRequests(), 1);
        QVERIFY(h.run->draftStore.drafts().isEmpty());
        QCOMPARE(h.keychain.itemCount(), 0);
    }

    void profileAndChangesFollowTheSession()
    {
        AccountHarness h;
        auto &vm = h.viewModel();
        QVERIFY(!vm.hasProfile());
        // Without a token, the registered text is only the prefix with no date after it.
        QCOMPARE(vm.registeredText(), u"Registered "_s);
        QSignalSpy changed(&vm, &AccountViewModel::changed);

        auto connected = token();
        connected.profile.pictureURL = u"https://media.example/ada.jpg"_s;
        h.run->session.setToken(connected);
        // Only "at least one" is checked, because setToken may notify more than once.
        QVERIFY(changed.size() >= 1);
        QVERIFY(vm.hasProfile());
        QCOMPARE(vm.profileName(), u"Ada Example"_s);
        QCOMPARE(vm.profileHeadline(), u"Writes about compilers"_s);
        QVERIFY(vm.hasProfileHeadline());
        QCOMPARE(vm.profilePictureURL(), u"https://media.example/ada.jpg"_s);
        QCOMPARE(vm.connectedAt(), at(0));
        // The expected date is the connection time converted to local time and formatted as a
        // short date in the German locale.
        QCOMPARE(vm.registeredText(), u"Registered "_s + QLocale(QLocale::German)
                                                             .toString(at(0).toLocalTime().date(),
                                                                       QLocale::ShortFormat));

        const int before = changed.size();
        h.run->session.setStatusMessage(u"Something"_s);
        // A status change alone raises changed exactly once.
        QCOMPARE(changed.size(), before + 1);

        // A blank headline is no headline; a token without a member id is not connected but
        // still shows its profile.
        connected.profile.headline = u"   "_s;
        connected.profile.memberID.clear();
        h.run->session.setToken(connected);
        QVERIFY(!vm.hasProfileHeadline());
        QVERIFY(!vm.isConnected());
        QVERIFY(vm.hasProfile());
    }

    void aiKeyPassesThroughToItsStore()
    {
        AccountHarness h;
        auto &vm = h.viewModel();
        QSignalSpy changed(&vm, &AccountViewModel::aiSettingsChanged);
        // The raw text, padding and newline included, goes into the AI settings store. Nothing
        // reaches the keychain before a save.
        vm.setApiKey(u"  typed key \n"_s);
        QCOMPARE(h.run->aiSettings.apiKey(), u"  typed key \n"_s);
        QCOMPARE(h.keychain.itemCount(), 0);
        QVERIFY(!vm.hasAIStatusMessage());

        // Saving trims the key and reports success in the AI card's own status line.
        vm.saveAISettings();
        QCOMPARE(vm.apiKey(), u"typed key"_s);
        QCOMPARE(vm.aiStatusMessage(), u"AI settings saved."_s);
        QVERIFY(changed.size() >= 3);
        // The account status line is not the AI card's.
        QVERIFY(!vm.hasStatusMessage());
        h.restart();
        // The trimmed key is what a new run reads.
        QCOMPARE(h.viewModel().apiKey(), u"typed key"_s);
    }
};

QTEST_GUILESS_MAIN(TestAccountViewModel)
#include "tst_accountviewmodel.moc"
