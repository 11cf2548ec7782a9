/*
 * Checks the AI settings store against an in-memory keychain that `init` rebuilds before every
 * test. Each test seeds or refuses keychain operations, builds an `AISettingsStore` over the key
 * store, then drives it with `setApiKey`, `save`, `restoreStored` or `clearAccountDeletionData`.
 * It checks the field, the status message and signals, and the bytes left in the keychain. The
 * keychain's holding mode keeps operations pending until `releaseAll`, so tests can act while a
 * read or save is still outstanding.
 */
#include "AISettingsStore.h"
#include "InMemoryKeychain.h"
#include "KeychainAIAPIKeyStore.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Operation = InMemoryKeychain::Operation;

// The AI settings store over the keychain key store, with an in-memory keychain. Keys are
// compared with QVERIFY so that a failure never prints one.
class TestAISettingsStore : public QObject {
    Q_OBJECT

private:
    // Seeds the item under the same service and key names the key store uses. A failing QCOMPARE
    // here returns only from this helper, so the calling test still runs on.
    void storeInKeychain(const QByteArray &data)
    {
        QCOMPARE(QCoro::waitFor(m_keychain->add(KeychainAIAPIKeyStore::service,
                                                KeychainAIAPIKeyStore::key, data)),
                 Keychain::Status::success);
    }
    [[nodiscard]] std::optional<QByteArray> keychainData() const
    {
        return m_keychain->data(KeychainAIAPIKeyStore::service, KeychainAIAPIKeyStore::key);
    }

    // Both are optionals so `init` can destroy and rebuild them. The key store is built over
    // `*m_keychain`, so `init` drops it before replacing the keychain and then rebuilds it over
    // the new one.
    std::optional<InMemoryKeychain> m_keychain;
    std::optional<KeychainAIAPIKeyStore> m_keyStore;

private Q_SLOTS:
    void init()
    {
        m_keyStore.reset();
        m_keychain.emplace();
        m_keyStore.emplace(*m_keychain);
    }

    void startsWithTheStoredKey_data()
    {
        QTest::addColumn<QByteArray>("stored"); // null: no item
        QTest::addColumn<bool>("readRefused");
        QTest::addColumn<QString>("apiKey");

        // Loading does not trim: spaces and line breaks stay in the field until a save trims them.
        QTest::newRow("stored key, untrimmed") << " fake-key \n"_ba << false << u" fake-key \n"_s;
        QTest::newRow("UTF-8 beyond ASCII")
            << "fake-\xd0\xba\xd0\xbb"_ba << false << u"fake-\u043a\u043b"_s;
        QTest::newRow("no item") << QByteArray() << false << QString();
        QTest::newRow("keychain refuses the read") << "fake-key"_ba << true << QString();
        // Bytes that are not valid UTF-8 give an empty key rather than a partial one; `\xd0` alone
        // lacks its continuation byte.
        QTest::newRow("data that is not UTF-8") << "fake-\xff\xfe"_ba << false << QString();
        QTest::newRow("truncated UTF-8 sequence") << "fake-\xd0"_ba << false << QString();
    }
    void startsWithTheStoredKey()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, readRefused);
        QFETCH(QString, apiKey);
        if (!stored.isNull())
            storeInKeychain(stored);
        // Set only after seeding, so the seeding `add` itself succeeds.
        m_keychain->setFailing(Operation::read, readRefused);

        AISettingsStore store(*m_keyStore);
        QVERIFY(store.apiKey() == apiKey);
        QVERIFY(store.current() == AISettings{apiKey});
        QVERIFY(!store.hasStatusMessage());
        QCOMPARE(store.statusMessage(), QString());
    }

    void saveTrimsAndStoresTheKey_data()
    {
        QTest::addColumn<QByteArray>("previouslyStored"); // null: no item
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<Operation>>("refused");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("stored"); // null: no item
        QTest::addColumn<QString>("message");

        // Taken from the store's own constants, so these rows follow any change to the message
        // text.
        const QString saved = AISettingsStore::savedMessage;
        const QString failed = AISettingsStore::saveFailedMessage;
        const QList<Operation> none;

        QTest::newRow("spaces and line breaks are trimmed")
            << QByteArray() << u"  fake-key-1 \n\t"_s << none << u"fake-key-1"_s << "fake-key-1"_ba
            << saved;
        QTest::newRow("unicode spaces are trimmed")
            << QByteArray() << u"\u00a0fake-key-1\u3000\u2029"_s << none << u"fake-key-1"_s
            << "fake-key-1"_ba << saved;
        QTest::newRow("a stored key is replaced") << "fake-key-1"_ba << u"fake-key-2"_s << none
                                                  << u"fake-key-2"_s << "fake-key-2"_ba << saved;
        // A key that is blank after trimming empties the field and removes the item, and still
        // counts as saved.
        QTest::newRow("a blank key removes the stored one")
            << "fake-key-1"_ba << u" \r\n "_s << none << QString() << QByteArray() << saved;
        QTest::newRow("a blank key with nothing stored")
            << QByteArray() << QString() << none << QString() << QByteArray() << saved;
        // Even when the keychain refuses, the field shows the trimmed key, the old item stays, and
        // the failure message is shown.
        QTest::newRow("update refused")
            << "fake-key-1"_ba << u" fake-key-2 "_s << QList{Operation::update} << u"fake-key-2"_s
            << "fake-key-1"_ba << failed;
        QTest::newRow("add refused") << QByteArray() << u"fake-key-2"_s << QList{Operation::add}
                                     << u"fake-key-2"_s << QByteArray() << failed;
        QTest::newRow("removal refused") << "fake-key-1"_ba << u"  "_s << QList{Operation::remove}
                                         << QString() << "fake-key-1"_ba << failed;
        // 0xd800 is a lone high surrogate with no UTF-8 form, so the save fails before anything is
        // stored; the field keeps the text as typed.
        const QString loneSurrogate = u"fake-key-"_s + QChar(0xd800);
        QTest::newRow("text without a UTF-8 form")
            << QByteArray() << loneSurrogate << none << loneSurrogate << QByteArray() << failed;
    }
    void saveTrimsAndStoresTheKey()
    {
        QFETCH(QByteArray, previouslyStored);
        QFETCH(QString, typed);
        QFETCH(QList<Operation>, refused);
        QFETCH(QString, field);
        QFETCH(QByteArray, stored);
        QFETCH(QString, message);
        if (!previouslyStored.isNull())
            storeInKeychain(previouslyStored);
        for (auto operation : refused)
            m_keychain->setFailing(operation, true);

        AISettingsStore store(*m_keyStore);
        store.setApiKey(typed);
        // Created after `setApiKey`, so it counts only what `save` emits: exactly one message
        // change per save.
        QSignalSpy messageSpy(&store, &AISettingsStore::statusMessageChanged);
        store.save();

        QVERIFY(store.apiKey() == field);
        QCOMPARE(store.statusMessage(), message);
        QVERIFY(store.hasStatusMessage());
        QCOMPARE(messageSpy.count(), 1);
        QVERIFY(keychainData() == (stored.isNull() ? std::nullopt : std::optional(stored)));
        // Replacing a key updates the one item and never adds a second.
        QVERIFY(m_keychain->itemCount() <= 1);
    }

    void typingAloneStoresNothing()
    {
        storeInKeychain("fake-key-1"_ba);
        AISettingsStore store(*m_keyStore);
        QSignalSpy keySpy(&store, &AISettingsStore::apiKeyChanged);
        store.setApiKey(u" fake-key-2 "_s);
        // Typing emits `apiKeyChanged` once and keeps the spaces. The keychain is untouched, so a
        // fresh store built over it still reads the old key.
        QCOMPARE(keySpy.count(), 1);
        QVERIFY(store.current() == AISettings{u" fake-key-2 "_s});
        QVERIFY(keychainData() == "fake-key-1"_ba);
        QVERIFY(AISettingsStore(*m_keyStore).apiKey() == u"fake-key-1"_s);
    }

    void theMessageFollowsTheLastSave()
    {
        AISettingsStore store(*m_keyStore);
        store.setApiKey(u"fake-key"_s);
        // The failure message from one save is replaced by the success message of the next; the
        // literals pin the exact text.
        m_keychain->setFailing(Operation::add, true);
        store.save();
        QCOMPARE(store.statusMessage(), u"AI key could not be saved."_s);
        m_keychain->setFailing(Operation::add, false);
        store.save();
        QCOMPARE(store.statusMessage(), u"AI settings saved."_s);
        QVERIFY(AISettingsStore(*m_keyStore).apiKey() == u"fake-key"_s);
    }

    // A keychain that answers late (an unlock prompt): the field waits for the stored key,
    // what the user types or saves meanwhile wins, and a save reports only once it is done.
    void aLateKeychainKeepsWhatTheUserDid_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<std::optional<QByteArray>>("stored");

        QTest::newRow("nothing") << QString() << u"fake-stored"_s
                                 << std::optional<QByteArray>("fake-stored"_ba);
        QTest::newRow("typing") << u"type"_s << u"fake-typed"_s
                                << std::optional<QByteArray>("fake-stored"_ba);
        QTest::newRow("saving") << u"save"_s << u"fake-typed"_s
                                << std::optional<QByteArray>("fake-typed"_ba);
        QTest::newRow("saving, then deleting the account")
            << u"saveThenDelete"_s << QString() << std::optional<QByteArray>();
    }
    void aLateKeychainKeepsWhatTheUserDid()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, apiKey);
        QFETCH(std::optional<QByteArray>, stored);
        storeInKeychain("fake-stored"_ba);
        // Holding keeps the read that the constructor starts pending, so the store is still
        // loading with an empty field.
        m_keychain->setHolding(true);

        AISettingsStore store(*m_keyStore);
        QVERIFY(store.isLoading());
        QVERIFY(store.apiKey().isEmpty());
        QSignalSpy savingSpy(&store, &AISettingsStore::isSavingChanged);
        // Every non-empty case types the same key first; only the "save" cases go on to save it.
        if (!meanwhile.isEmpty())
            store.setApiKey(u" fake-typed "_s);
        if (meanwhile.startsWith(u"save")) {
            store.save();
            QVERIFY(store.isSaving());
            QVERIFY(!store.hasStatusMessage());
        }
        if (meanwhile == u"saveThenDelete")
            store.clearAccountDeletionData();
        // Typing ends loading at once, even though the held read has not yet answered.
        QCOMPARE(store.isLoading(), meanwhile.isEmpty());

        // Each operation waits for the one before; the removal is not overtaken by the save.
        m_keychain->setHolding(false);
        m_keychain->releaseAll();
        QVERIFY(!store.isLoading());
        QVERIFY(!store.isSaving());
        // A save flips `isSaving` on and then off once the held operations finish: two emissions.
        QCOMPARE(savingSpy.count(), meanwhile.startsWith(u"save") ? 2 : 0);
        // Trimmed because typing alone keeps the surrounding spaces. After a deletion the field is
        // empty.
        QCOMPARE(store.apiKey().trimmed(), apiKey);
        QVERIFY(keychainData() == stored);
        if (meanwhile.startsWith(u"save"))
            QCOMPARE(store.statusMessage(), u"AI settings saved."_s);
    }

    // Built to wait, the store reads nothing until asked; then it reads once, however often
    // asked, and not at all after a key was typed (the stored one would lose).
    void readsTheStoredKeyOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("typedFirst");
        QTest::newRow("asked") << false;
        QTest::newRow("typed before asking") << true;
    }
    void readsTheStoredKeyOnlyWhenAsked()
    {
        QFETCH(bool, typedFirst);
        storeInKeychain("fake-stored"_ba);
        m_keychain->setHolding(true);

        // With `whenAsked` the constructor queues no read, so nothing is held until
        // `restoreStored`.
        AISettingsStore store(*m_keyStore, AISettingsStore::Restore::whenAsked);
        QVERIFY(store.isLoading());
        QVERIFY(m_keychain->held().isEmpty());
        if (typedFirst)
            store.setApiKey(u"fake-typed"_s);
        store.restoreStored();
        store.restoreStored();
        // The second `restoreStored` queues nothing more. After typing, neither call reads,
        // because the stored key would overwrite what was typed.
        QCOMPARE(m_keychain->held().count(Operation::read), typedFirst ? 0 : 1);

        m_keychain->setHolding(false);
        m_keychain->releaseAll();
        QVERIFY(!store.isLoading());
        QVERIFY(store.apiKey() == (typedFirst ? u"fake-typed"_s : u"fake-stored"_s));
    }

    void accountDeletionEmptiesTheFieldAndKeepsTheMessage_data()
    {
        QTest::addColumn<bool>("removalRefused");
        QTest::newRow("removed") << false;
        QTest::newRow("removal refused") << true;
    }
    void accountDeletionEmptiesTheFieldAndKeepsTheMessage()
    {
        QFETCH(bool, removalRefused);
        AISettingsStore store(*m_keyStore);
        store.setApiKey(u"fake-key"_s);
        store.save();
        m_keychain->setFailing(Operation::remove, removalRefused);
        QSignalSpy messageSpy(&store, &AISettingsStore::statusMessageChanged);

        // The field empties whether or not the removal succeeds, and the message from the earlier
        // save stays without a change signal. The item remains only when the removal was refused.
        store.clearAccountDeletionData();
        QVERIFY(store.apiKey().isEmpty());
        QCOMPARE(store.statusMessage(), u"AI settings saved."_s);
        QCOMPARE(messageSpy.count(), 0);
        QCOMPARE(keychainData().has_value(), removalRefused);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAISettingsStore)
#include "tst_aisettingsstore.moc"
