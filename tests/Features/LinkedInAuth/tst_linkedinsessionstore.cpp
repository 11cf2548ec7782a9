/*
 * Tests LinkedInSessionStore over an AuthTokenStore backed by an InMemoryKeychain, so nothing
 * reaches a real keyring. Before each test, init builds a fresh keychain and a token store over
 * it. The helpers write and read raw keychain bytes directly, bypassing the session store, the way
 * an earlier run or another tool would. The tests then check restoring at construction, setToken,
 * disconnect and deleteAccountData. They also make keychain operations fail or hold them back, to
 * see how the in-memory token can diverge from the stored one and how late reads are ordered
 * against later writes.
 */
#include "AuthTokenStore.h"
#include "InMemoryKeychain.h"
#include "LinkedInSessionStore.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Operation = InMemoryKeychain::Operation;

namespace {

// The token store and the direct keychain helpers both use this one account name, so they see the
// same item.
const auto tokenKey = u"linkedin-token"_s;

// Only the access token and member id vary, and connectedAt is fixed, so two tokens built from the
// same arguments compare equal. The equality checks against stored and restored tokens rely on
// this.
LinkedInToken makeToken(const QString &accessToken = u"fake-access-token"_s,
                        const QString &memberID = u"member-1"_s)
{
    return {accessToken,
            {},
            u"Bearer"_s,
            {},
            qint64(3600),
            {memberID, u"Ada Example"_s, u"https://media.example.com/ada.jpg"_s,
             u"ada@example.com"_s, u"Engineer"_s, u"  "_s},
            QDateTime::fromSecsSinceEpoch(1796962280, Qt::UTC)};
}

} // namespace

// The session store over the keychain token store, with an in-memory keychain.
class TestLinkedInSessionStore : public QObject {
    Q_OBJECT

private:
    // A failed QCOMPARE here returns only from this helper; QTest records the failure, but the
    // calling test keeps running.
    void storeInKeychain(const QByteArray &data)
    {
        QCOMPARE(QCoro::waitFor(m_keychain->add(AuthTokenStore::service, tokenKey, data)),
                 Keychain::Status::success);
    }
    // Returns nullopt when there is no item, which the tests use to tell "removed" from "present".
    [[nodiscard]] std::optional<QByteArray> keychainData() const
    {
        return m_keychain->data(AuthTokenStore::service, tokenKey);
    }
    // Returns nullopt both when there is no item and when the bytes don't decode, so a comparison
    // with a real token fails either way.
    [[nodiscard]] std::optional<LinkedInToken> keychainToken() const
    {
        const auto data = keychainData();
        if (!data)
            return std::nullopt;
        auto token = LinkedInToken::decode(*data);
        return token ? std::optional(*token) : std::nullopt;
    }

    // Both are optional so that init can rebuild them for every test; the token store is built
    // over *m_keychain.
    std::optional<InMemoryKeychain> m_keychain;
    std::optional<AuthTokenStore> m_tokenStore;

private Q_SLOTS:
    void init()
    {
        // The token store is dropped before the keychain it was built over is replaced, so it
        // never outlives that keychain.
        m_tokenStore.reset();
        m_keychain.emplace();
        m_tokenStore.emplace(*m_keychain, tokenKey);
    }

    void restoresTheStoredTokenAtConstruction()
    {
        const LinkedInToken token = makeToken();
        storeInKeychain(token.encoded());

        // Without a Restore argument, construction reads the stored token. This keychain isn't
        // holding, so the token is already in place when the constructor returns.
        LinkedInSessionStore store(*m_tokenStore);
        QVERIFY(store.token() == token);
        QVERIFY(store.isConnected());
        QVERIFY(!store.hasStatusMessage());
        QCOMPARE(store.statusMessage(), QString());
        // The post credential pairs the access token with the member id.
        QVERIFY(store.postCredential() ==
                (LinkedInPostCredential{u"fake-access-token"_s, u"member-1"_s}));
        QCOMPARE(store.memberID(), u"member-1"_s);
        QCOMPARE(store.name(), u"Ada Example"_s);
        QCOMPARE(store.displayHeadline(), u"Engineer"_s);
        QCOMPARE(store.connectedAt(), token.connectedAt);
    }

    // Each row stores something unusable, or makes the read fail. Each must leave the store not
    // connected, with no status message shown.
    void startsNotConnectedWhenNothingUsableIsStored_data()
    {
        QTest::addColumn<QByteArray>("stored"); // null: no item
        QTest::addColumn<bool>("readRefused");

        QTest::newRow("no item") << QByteArray() << false;
        QTest::newRow("keychain refuses the read") << makeToken().encoded() << true;
        QTest::newRow("damaged data") << "{\"accessToken\":\"fa"_ba << false;
        QTest::newRow("profile without memberId")
            << R"({"accessToken":"fake","profile":{"name":"Ada"},"connectedAt":"2026-12-11T04:11:20Z"})"_ba
            << false;
        QTest::newRow("date with fractional seconds")
            << R"({"accessToken":"fake","profile":{"memberId":"m","name":"Ada"},"connectedAt":"2026-12-11T04:11:20.5Z"})"_ba
            << false;
    }
    void startsNotConnectedWhenNothingUsableIsStored()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, readRefused);
        // A null array means that no item is stored; an empty but non-null one would still be
        // stored.
        if (!stored.isNull())
            storeInKeychain(stored);
        // The failure is set only after storing, so the setup write succeeds and only the store's
        // own read is refused.
        m_keychain->setFailing(Operation::read, readRefused);

        LinkedInSessionStore store(*m_tokenStore);
        QVERIFY(!store.token());
        QVERIFY(!store.isConnected());
        QVERIFY(!store.postCredential());
        QVERIFY(!store.hasStatusMessage());
        QCOMPARE(store.name(), QString());
        QVERIFY(!store.connectedAt().isValid());
        // Whatever was there is left for the next save or clear.
        QVERIFY(keychainData() == (stored.isNull() ? std::nullopt : std::optional(stored)));
    }

    // Being connected needs a non-empty access token and member id. A single space counts as set,
    // because nothing is trimmed.
    void emptyAccessTokenOrMemberIdIsNotAConnection_data()
    {
        QTest::addColumn<QString>("accessToken");
        QTest::addColumn<QString>("memberID");
        QTest::addColumn<bool>("connected");

        QTest::newRow("both set") << u"fake-access-token"_s << u"member-1"_s << true;
        QTest::newRow("empty access token") << QString() << u"member-1"_s << false;
        QTest::newRow("empty member id") << u"fake-access-token"_s << QString() << false;
        QTest::newRow("blank strings are not trimmed") << u" "_s << u" "_s << true;
    }
    void emptyAccessTokenOrMemberIdIsNotAConnection()
    {
        QFETCH(QString, accessToken);
        QFETCH(QString, memberID);
        QFETCH(bool, connected);
        const LinkedInToken token = makeToken(accessToken, memberID);

        // The first store saves the token; the second is built afterwards and restores it from the
        // keychain.
        LinkedInSessionStore first(*m_tokenStore);
        first.setToken(token);
        QCOMPARE(first.isConnected(), connected);

        // Stored and restored all the same; the credential is not checked here.
        LinkedInSessionStore restored(*m_tokenStore);
        QVERIFY(restored.token() == token);
        QCOMPARE(restored.isConnected(), connected);
        QVERIFY(restored.postCredential() == (LinkedInPostCredential{accessToken, memberID}));
    }

    void setTokenClearsTheMessageAndStoresTheTokenInPlace()
    {
        LinkedInSessionStore store(*m_tokenStore);
        QSignalSpy tokenSpy(&store, &LinkedInSessionStore::tokenChanged);
        QSignalSpy messageSpy(&store, &LinkedInSessionStore::statusMessageChanged);
        store.setStatusMessage(u"LinkedIn authorization was cancelled."_s);
        QVERIFY(store.hasStatusMessage());

        const LinkedInToken first = makeToken();
        store.setToken(first);
        QVERIFY(store.token() == first);
        QVERIFY(!store.hasStatusMessage());
        // Two message changes: the one set just above, and the clearing done by setToken.
        QCOMPARE(messageSpy.count(), 2);
        QCOMPARE(tokenSpy.count(), 1);
        QVERIFY(keychainToken() == first);

        LinkedInToken second = makeToken(u"fake-access-token-2"_s);
        second.connectedAt = first.connectedAt.addSecs(60);
        store.setToken(second);
        QCOMPARE(tokenSpy.count(), 2);
        // A second setToken updates the existing item instead of adding another one.
        QCOMPARE(m_keychain->itemCount(), 1);
        QVERIFY(keychainToken() == second);

        // The same token again is no change for observers.
        store.setToken(second);
        // An equal token emits no tokenChanged.
        QCOMPARE(tokenSpy.count(), 2);
    }

    // With an item already present, a save is an update; with none, it is an add. Refusing the
    // matching operation makes the save fail, while the session keeps the token in memory.
    void refusedWritesKeepTheTokenForThisRunOnly_data()
    {
        QTest::addColumn<bool>("previouslyStored");
        QTest::addColumn<Operation>("refused");

        QTest::newRow("update refused") << true << Operation::update;
        QTest::newRow("add refused") << false << Operation::add;
    }
    void refusedWritesKeepTheTokenForThisRunOnly()
    {
        QFETCH(bool, previouslyStored);
        QFETCH(Operation, refused);
        const LinkedInToken previous = makeToken(u"fake-old-token"_s);
        if (previouslyStored)
            storeInKeychain(previous.encoded());
        m_keychain->setFailing(refused, true);

        LinkedInSessionStore store(*m_tokenStore);
        const LinkedInToken token = makeToken(u"fake-new-token"_s);
        store.setToken(token);
        QVERIFY(store.token() == token);
        QVERIFY(store.isConnected());
        QVERIFY(!store.hasStatusMessage());

        // Failures are switched off before the next launch, so its read shows what was really
        // stored: the old token if there was one, otherwise nothing.
        m_keychain->setFailing(refused, false);
        LinkedInSessionStore nextLaunch(*m_tokenStore);
        QVERIFY(nextLaunch.token() == (previouslyStored ? std::optional(previous) : std::nullopt));
    }

    void disconnectForgetsTheTokenAndSaysLoggedOut()
    {
        storeInKeychain(makeToken().encoded());
        LinkedInSessionStore store(*m_tokenStore);
        QSignalSpy tokenSpy(&store, &LinkedInSessionStore::tokenChanged);

        // The returned task isn't awaited. The checks below rely on the in-memory keychain
        // finishing the removal before disconnect returns.
        store.disconnect();
        QVERIFY(!store.token());
        QVERIFY(!store.isConnected());
        QCOMPARE(store.statusMessage(), u"Logged out."_s);
        QCOMPARE(tokenSpy.count(), 1);
        QVERIFY(!keychainData());
        // A new store reading the same keychain finds no token.
        QVERIFY(!LinkedInSessionStore(*m_tokenStore).token());

        // Logging out again changes no token, but still clears the store and says so.
        store.setStatusMessage(u"Some error"_s);
        // No token changes this time, but the message is replaced with "Logged out." again.
        store.disconnect();
        QCOMPARE(tokenSpy.count(), 1);
        QCOMPARE(store.statusMessage(), u"Logged out."_s);
    }

    void deleteAccountDataLeavesTheMessageAlone()
    {
        storeInKeychain(makeToken().encoded());
        LinkedInSessionStore store(*m_tokenStore);
        store.setStatusMessage(u"Earlier message"_s);
        QSignalSpy messageSpy(&store, &LinkedInSessionStore::statusMessageChanged);

        // Unlike disconnect, this clears the token and the stored item without touching the status
        // message.
        store.deleteAccountData();
        QVERIFY(!store.token());
        QCOMPARE(store.statusMessage(), u"Earlier message"_s);
        QCOMPARE(messageSpy.count(), 0);
        QVERIFY(!keychainData());
        QVERIFY(!LinkedInSessionStore(*m_tokenStore).token());
    }

    // A keychain that answers late (an unlock prompt): the account is neither connected nor
    // signed out until the stored token arrives, and what the user does meanwhile wins.
    void aLateKeychainLeavesTheAccountLoading_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<std::optional<LinkedInToken>>("expectedToken");
        QTest::addColumn<std::optional<LinkedInToken>>("expectedStored");

        const auto stored = std::optional(makeToken());
        const auto other = std::optional(makeToken(u"fake-other-token"_s, u"member-2"_s));
        QTest::newRow("nothing") << QString() << stored << stored;
        QTest::newRow("connect") << u"connect"_s << other << other;
        QTest::newRow("log out") << u"logOut"_s << std::optional<LinkedInToken>()
                                 << std::optional<LinkedInToken>();
        QTest::newRow("delete account") << u"deleteAccount"_s << std::optional<LinkedInToken>()
                                        << std::optional<LinkedInToken>();
    }
    void aLateKeychainLeavesTheAccountLoading()
    {
        QFETCH(QString, meanwhile);
        QFETCH(std::optional<LinkedInToken>, expectedToken);
        QFETCH(std::optional<LinkedInToken>, expectedStored);
        storeInKeychain(makeToken().encoded());
        // While holding, the keychain queues operations instead of finishing them; held() lists
        // the queue.
        m_keychain->setHolding(true);

        LinkedInSessionStore store(*m_tokenStore);
        QSignalSpy loadingSpy(&store, &LinkedInSessionStore::isLoadingChanged);
        QVERIFY(store.isLoading());
        QVERIFY(!store.token());
        // The constructor's read is the only queued operation, and no token is shown yet.
        QVERIFY(m_keychain->held() == QList{Operation::read});

        if (meanwhile == u"connect")
            store.setToken(makeToken(u"fake-other-token"_s, u"member-2"_s));
        else if (meanwhile == u"logOut")
            store.disconnect();
        else if (meanwhile == u"deleteAccount")
            store.deleteAccountData();
        // Any user action ends loading at once; only the "nothing" row is still loading before
        // release.
        QCOMPARE(store.isLoading(), meanwhile.isEmpty());

        // The writes wait for the read before them, and the late token replaces nothing.
        m_keychain->setHolding(false);
        // Releasing runs the queued operations. A count of one shows that isLoading changed
        // exactly once across the whole sequence, so the late read doesn't switch it back.
        m_keychain->releaseAll();
        QVERIFY(!store.isLoading());
        QCOMPARE(loadingSpy.count(), 1);
        QVERIFY(store.token() == expectedToken);
        QVERIFY(keychainToken() == expectedStored);
        if (meanwhile == u"logOut")
            QCOMPARE(store.statusMessage(), u"Logged out."_s);
    }

    // Built to wait, the store reads nothing until asked; then it reads once, however often
    // asked, and not at all after a token was set or removed (the stored one would lose).
    void readsTheStoredTokenOnlyWhenAsked_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<std::optional<LinkedInToken>>("expectedToken");

        QTest::newRow("nothing") << QString() << std::optional(makeToken());
        QTest::newRow("connect") << u"connect"_s
                                 << std::optional(makeToken(u"fake-other-token"_s, u"member-2"_s));
        QTest::newRow("log out") << u"logOut"_s << std::optional<LinkedInToken>();
    }
    void readsTheStoredTokenOnlyWhenAsked()
    {
        QFETCH(QString, meanwhile);
        QFETCH(std::optional<LinkedInToken>, expectedToken);
        storeInKeychain(makeToken().encoded());
        m_keychain->setHolding(true);

        // With Restore::whenAsked, construction queues no read, yet the store still reports
        // loading.
        LinkedInSessionStore store(*m_tokenStore, LinkedInSessionStore::Restore::whenAsked);
        QVERIFY(store.isLoading());
        QVERIFY(m_keychain->held().isEmpty());
        if (meanwhile == u"connect")
            store.setToken(makeToken(u"fake-other-token"_s, u"member-2"_s));
        else if (meanwhile == u"logOut")
            store.disconnect();
        store.restoreStored();
        // Asking twice queues at most one read. After setToken or disconnect, asking queues none.
        store.restoreStored();
        QCOMPARE(m_keychain->held().count(Operation::read), meanwhile.isEmpty() ? 1 : 0);

        m_keychain->setHolding(false);
        m_keychain->releaseAll();
        QVERIFY(!store.isLoading());
        QVERIFY(store.token() == expectedToken);
    }

    void refusedDeletesStillForgetTheTokenInMemory()
    {
        const LinkedInToken token = makeToken();
        storeInKeychain(token.encoded());
        // Only removal fails, so reading and writing still work.
        m_keychain->setFailing(Operation::remove, true);

        LinkedInSessionStore store(*m_tokenStore);
        // The in-memory token is forgotten and the message is shown, even though the stored item
        // survives.
        store.disconnect();
        QVERIFY(!store.token());
        QCOMPARE(store.statusMessage(), u"Logged out."_s);
        // The same token is set again so that deleteAccountData meets the refused removal too; the
        // item in the keychain stays equal to it.
        store.setToken(token);
        store.deleteAccountData();
        QVERIFY(!store.token());
        QVERIFY(keychainToken() == token);
    }
};

// Provides main with a QCoreApplication, since these tests need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestLinkedInSessionStore)
#include "tst_linkedinsessionstore.moc"
