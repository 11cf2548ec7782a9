/*
 * Checks SpellCheckLanguage's two static functions against data tables: preferred(), which picks a
 * dictionary tag from those available given the system's languages in order, and displayName(),
 * which turns a dictionary tag into a readable name. Each row of a _data slot runs the matching
 * test once.
 */
#include "SpellCheckLanguage.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestSpellCheckLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The dictionary used until the user chooses one follows the system's languages.
    void preferredFollowsTheSystem_data()
    {
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QString>("chosen");

        // The order here matters: for en-AU the expected en_GB is the first English entry, ahead
        // of en_US.
        const QStringList several{u"de_DE"_s, u"en_GB"_s, u"en_US"_s, u"fr"_s};
        QTest::newRow("exact, with a hyphen") << QStringList{u"en-GB"_s} << several << u"en_GB"_s;
        QTest::newRow("exact, in locale form")
            << QStringList{u"de_DE.UTF-8"_s} << several << u"de_DE"_s;
        QTest::newRow("first system language that has one")
            << QStringList{u"it-IT"_s, u"fr-FR"_s, u"en-US"_s} << several << u"fr"_s;
        QTest::newRow("same language, other region")
            << QStringList{u"en-AU"_s} << several << u"en_GB"_s;
        // System languages are tried one by one, each allowed a region-blind match, before the
        // next is looked at, so de-AT finds de_DE before en-US is reached.
        QTest::newRow("an earlier language in another region beats a later exact one")
            << QStringList{u"de-AT"_s, u"en-US"_s} << several << u"de_DE"_s;
        QTest::newRow("no match: American English")
            << QStringList{u"ja-JP"_s} << several << u"en_US"_s;
        QTest::newRow("no match, no American English: the first")
            << QStringList{u"ja-JP"_s} << QStringList{u"de_DE"_s, u"fr"_s} << u"de_DE"_s;
        // With no dictionaries the expected result is a null QString.
        QTest::newRow("nothing available") << QStringList{u"en-US"_s} << QStringList{} << QString();
        QTest::newRow("no system language") << QStringList{} << several << u"en_US"_s;
    }
    void preferredFollowsTheSystem()
    {
        QFETCH(QStringList, system);
        QFETCH(QStringList, available);
        QFETCH(QString, chosen);
        QCOMPARE(SpellCheckLanguage::preferred(system, available), chosen);
    }

    void displayNames_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("name");
        QTest::newRow("language and region") << u"en_US"_s << u"English (United States)"_s;
        QTest::newRow("language only") << u"fr"_s << u"French"_s;
        // Besides the readable name, the full tag is expected in brackets.
        QTest::newRow("a variant keeps its tag")
            << u"de_DE_frami"_s << u"German (Germany) [de_DE_frami]"_s;
        // A tag with no known language comes back unchanged.
        QTest::newRow("unknown") << u"xx_YY"_s << u"xx_YY"_s;
    }
    void displayNames()
    {
        QFETCH(QString, tag);
        QFETCH(QString, name);
        QCOMPARE(SpellCheckLanguage::displayName(tag), name);
    }
};

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestSpellCheckLanguage)
#include "tst_spellchecklanguage.moc"
