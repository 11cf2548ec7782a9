// The spell-check service over the real Enchant with the installed American English
// dictionary, and its settings in a real settings file. The personal word list is Enchant's
// own, under this test's configuration folder.

#include "EnchantSpellCheckBackend.h"
#include "SpellCheckService.h"
#include "SpellCheckSettings.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString settingsFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(u"northwick.com/Quillet.conf"_s);
}

// A service as the application makes it, on its own settings file.
struct Harness {
    explicit Harness(QStringList system = {u"en-US"_s})
        : defaults(settingsFile())
        , settings(defaults)
        , service(settings, std::make_unique<EnchantSpellCheckBackend>(), std::move(system))
    {}

    bool start()
    {
        service.start();
        return QTest::qWaitFor([this] { return service.isLoaded(); }, 20000);
    }

    // The answer for `word`, once the background has given it.
    std::optional<bool> answer(const QString &word)
    {
        service.check({word});
        if (!QTest::qWaitFor([&] { return service.isCorrect(word).has_value(); }, 10000))
            return std::nullopt;
        return service.isCorrect(word);
    }

    UserDefaults defaults;
    SpellCheckSettings settings;
    SpellCheckService service;
};

} // namespace

class TestSpellCheckService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QFile::remove(settingsFile());
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
             u"/enchant"_s)
            .removeRecursively();
    }

    // Nothing is loaded before start(); then the system's dictionary opens in the background.
    void loadsOnlyWhenStarted()
    {
        Harness h;
        QVERIFY(!h.service.isLoaded());
        QVERIFY(!h.service.isActive());
        h.service.check({u"helo"_s});
        QCOMPARE(h.service.isCorrect(u"helo"_s), std::nullopt);

        QSignalSpy reset(&h.service, &SpellCheckService::reset);
        QVERIFY(h.start());
        QVERIFY(h.service.isActive());
        QCOMPARE(h.service.language(), u"en_US"_s);
        QVERIFY2(h.service.languages().contains(u"en_US"_s),
                 qPrintable(h.service.languages().join(u' ')));
        QCOMPARE(reset.count(), 1);
        // The word asked for while loading is answered now.
        QTRY_COMPARE(h.service.isCorrect(u"helo"_s), std::optional<bool>(false));
    }

    // Held, start() and a change of language open nothing; release() opens the dictionary
    // then, and answers the words asked for meanwhile. A release with nothing wanted opens none.
    void holdDefersOpeningToRelease()
    {
        Harness h;
        h.service.hold();
        h.service.release();
        QTest::qWait(200);
        QVERIFY(!h.service.isLoaded());

        h.service.hold();
        h.service.start();
        h.service.chooseLanguage(u"en_US"_s);
        h.service.check({u"helo"_s});
        QTest::qWait(500);
        QVERIFY(!h.service.isLoaded());
        QCOMPARE(h.service.isCorrect(u"helo"_s), std::nullopt);

        QSignalSpy reset(&h.service, &SpellCheckService::reset);
        h.service.release();
        QTRY_VERIFY_WITH_TIMEOUT(h.service.isLoaded(), 20000);
        QVERIFY(h.service.isActive());
        QCOMPARE(h.service.language(), u"en_US"_s);
        QTRY_COMPARE(h.service.isCorrect(u"helo"_s), std::optional<bool>(false));
        // Opened once, not once for start() and again for the language.
        QTest::qWait(200);
        QCOMPARE(reset.count(), 1);
    }

    void checksWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("correct");
        QTest::newRow("known") << u"hello"_s << true;
        QTest::newRow("misspelt") << u"helo"_s << false;
        QTest::newRow("capitalised") << u"Writing"_s << true;
        QTest::newRow("apostrophe") << u"don't"_s << true;
        QTest::newRow("transposed letters") << u"tset"_s << false;
        QTest::newRow("the network's name") << u"LinkedIn"_s << true;
        QTest::newRow("non-ASCII misspelling") << u"caf\u00E9ss"_s << false;
    }
    void checksWords()
    {
        QFETCH(QString, word);
        QFETCH(bool, correct);
        Harness h;
        QVERIFY(h.start());
        QCOMPARE(h.answer(word), std::optional<bool>(correct));
    }

    void suggestsWhatWasMeant()
    {
        Harness h;
        QVERIFY(h.start());
        auto suggestions = h.service.suggestions(u"helo"_s);
        QTRY_VERIFY(suggestions.isFinished());
        QVERIFY2(suggestions.result().contains(u"hello"_s),
                 qPrintable(suggestions.result().join(u' ')));
    }

    // "Add to dictionary" reaches the personal word list that other applications share;
    // "Ignore" lasts only as long as the program.
    void addedWordsLastIgnoredWordsDoNot()
    {
        {
            Harness h;
            QVERIFY(h.start());
            QCOMPARE(h.answer(u"Quilletish"_s), std::optional<bool>(false));
            QCOMPARE(h.answer(u"Northwickian"_s), std::optional<bool>(false));
            QSignalSpy checked(&h.service, &SpellCheckService::wordsChecked);
            h.service.addToDictionary(u"Quilletish"_s);
            h.service.ignore(u"Northwickian"_s);
            QCOMPARE(checked.count(), 2);
            QCOMPARE(h.service.isCorrect(u"Quilletish"_s), std::optional<bool>(true));
            QCOMPARE(h.service.isCorrect(u"Northwickian"_s), std::optional<bool>(true));
        }
        QFile personal(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                       u"/enchant/en_US.dic"_s);
        QVERIFY(personal.open(QIODevice::ReadOnly));
        QVERIFY(personal.readAll().contains("Quilletish"));

        Harness again;
        QVERIFY(again.start());
        QCOMPARE(again.answer(u"Quilletish"_s), std::optional<bool>(true));
        QCOMPARE(again.answer(u"Northwickian"_s), std::optional<bool>(false));
    }

    // The switch and the language live in the settings file; switching voids every answer.
    void settingsAreKeptAndApplied()
    {
        {
            Harness h;
            QVERIFY(h.settings.isEnabled());
            QCOMPARE(h.settings.language(), QString());
            QVERIFY(h.start());
            QCOMPARE(h.answer(u"helo"_s), std::optional<bool>(false));

            QSignalSpy reset(&h.service, &SpellCheckService::reset);
            h.service.setEnabled(false);
            QCOMPARE(reset.count(), 1);
            QVERIFY(!h.service.isActive());
            QCOMPARE(h.service.isCorrect(u"helo"_s), std::nullopt);
            h.service.check({u"wrold"_s});
            QTest::qWait(100);
            QCOMPARE(h.service.isCorrect(u"wrold"_s), std::nullopt);

            // A language without a dictionary falls back to the system's.
            h.service.chooseLanguage(u"xx_YY"_s);
            QTRY_COMPARE(reset.count(), 2);
            QCOMPARE(h.service.language(), u"en_US"_s);
        }
        Harness again({u"de-DE"_s});
        QVERIFY(!again.settings.isEnabled());
        QCOMPARE(again.settings.language(), u"xx_YY"_s);
        QVERIFY(again.start());
        QVERIFY(!again.service.isActive());
        again.service.setEnabled(true);
        QVERIFY(again.service.isActive());
        QCOMPARE(again.answer(u"helo"_s), std::optional<bool>(false));
        QCOMPARE(again.defaults.data(SpellCheckSettings::enabledKey), QByteArray("on"));
    }
};

QTEST_GUILESS_MAIN(TestSpellCheckService)
#include "tst_spellcheckservice.moc"
