// When the program asks Qt for the desktop's file chooser through the XDG desktop portal:
// sessions laid out in temporary folders the way D-Bus and the portal find their files.

#include "DesktopPortal.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// These are paths relative to a data folder. The tests write the portal's D-Bus service file
// empty, so only its presence counts.
const QString service = u"dbus-1/services/org.freedesktop.portal.Desktop.service"_s;
const QString gtkBackend = u"xdg-desktop-portal/portals/gtk.portal"_s;
// This backend's [portal] group lists FileChooser among other interfaces.
const QByteArray gtkDescription = "[portal]\n"
                                  "DBusName=org.freedesktop.impl.portal.desktop.gtk\n"
                                  "Interfaces=org.freedesktop.impl.portal.AppChooser;"
                                  "org.freedesktop.impl.portal.FileChooser;"
                                  "org.freedesktop.impl.portal.Print;\n"
                                  "UseIn=gnome\n";
// A backend of other interfaces only, with the file chooser's name where it means nothing.
const QByteArray screenshotOnly = "[portal]\n"
                                  "DBusName=org.example.impl.portal.shots\n"
                                  "Interfaces=org.freedesktop.impl.portal.Screenshot\n"
                                  "[comment]\n"
                                  "Interfaces=org.freedesktop.impl.portal.FileChooser\n";

// Creates the parent folders, then writes the content. It returns false if a step fails or fewer
// bytes than the content's size are written.
bool write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(content) == content.size();
}

} // namespace

class TestDesktopPortal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the files placed under two temporary data folders, whether the session has a
    // bus, and whether the chooser counts as offered.
    void offersTheFileChooser_data()
    {
        QTest::addColumn<bool>("hasBus");
        // Files under the first and the second data folder: path, then content.
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<bool>("offered");

        // The lists alternate path and content, so the byte descriptions become strings. An empty
        // entry stands for an empty file.
        const QString gtk = QString::fromLatin1(gtkDescription);
        const QString shots = QString::fromLatin1(screenshotOnly);
        QTest::newRow("portal and a file-chooser backend")
            << true << QStringList{service, {}, gtkBackend, gtk} << QStringList() << true;
        // The service file is in the second folder and the backend in the first, yet they still
        // combine: the folders are searched together.
        QTest::newRow("found in different data folders")
            << true << QStringList{gtkBackend, gtk} << QStringList{service, {}} << true;
        // With no session bus, the chooser is not offered even when both files are present.
        QTest::newRow("no session bus")
            << false << QStringList{service, {}, gtkBackend, gtk} << QStringList() << false;
        QTest::newRow("no portal service")
            << true << QStringList{gtkBackend, gtk} << QStringList() << false;
        QTest::newRow("no backend") << true << QStringList{service, {}} << QStringList() << false;
        // Here FileChooser appears only under [comment], so the interface must be read from the
        // [portal] group's Interfaces key, not from anywhere in the file.
        QTest::newRow("a backend without the file chooser")
            << true << QStringList{service, {}, u"xdg-desktop-portal/portals/shots.portal"_s, shots}
            << QStringList() << false;
        QTest::newRow("nothing installed") << true << QStringList() << QStringList() << false;
    }
    void offersTheFileChooser()
    {
        QFETCH(bool, hasBus);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(bool, offered);

        // Each row gets fresh folders, which are removed when the row ends.
        QTemporaryDir firstFolder;
        QTemporaryDir secondFolder;
        // Entry i is a path and entry i + 1 is its content; an unpaired last entry is skipped.
        for (qsizetype i = 0; i + 1 < first.size(); i += 2)
            QVERIFY(write(firstFolder.filePath(first.at(i)), first.at(i + 1).toUtf8()));
        for (qsizetype i = 0; i + 1 < second.size(); i += 2)
            QVERIFY(write(secondFolder.filePath(second.at(i)), second.at(i + 1).toUtf8()));
        // A missing folder sits between the two real ones, so the lookup has to pass over folders
        // that do not exist.
        const DesktopPortal::Session session{
            hasBus, {firstFolder.path(), u"/nonexistent"_s, secondFolder.path()}};
        QCOMPARE(DesktopPortal::offersFileChooser(session), offered);
    }

    // The portal theme is chosen where the session offers the chooser, unless a platform
    // theme was chosen already.
    void prepareRespectsAChosenTheme_data()
    {
        QTest::addColumn<QByteArray>("chosen"); // empty: none
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QByteArray>("theme");
        QTest::newRow("offered, none chosen") << QByteArray() << true << "xdgdesktopportal"_ba;
        QTest::newRow("not offered") << QByteArray() << false << QByteArray();
        QTest::newRow("the user's choice stays") << "gtk3"_ba << true << "gtk3"_ba;
    }
    void prepareRespectsAChosenTheme()
    {
        QFETCH(QByteArray, chosen);
        QFETCH(bool, offered);
        QFETCH(QByteArray, theme);

        // The variable is restored after each row. An empty earlier value counts as unset and is
        // removed rather than left set to empty.
        const QByteArray before = qgetenv(DesktopPortal::platformThemeVariable);
        const auto restore = qScopeGuard([&] {
            qputenv(DesktopPortal::platformThemeVariable, before);
            if (before.isEmpty())
                qunsetenv(DesktopPortal::platformThemeVariable);
        });
        if (chosen.isEmpty())
            qunsetenv(DesktopPortal::platformThemeVariable);
        else
            qputenv(DesktopPortal::platformThemeVariable, chosen);

        QTemporaryDir folder;
        // Only offered rows lay out the service and a backend with the file chooser.
        if (offered) {
            QVERIFY(write(folder.filePath(service), {}));
            QVERIFY(write(folder.filePath(gtkBackend), gtkDescription));
        }
        // The session has a bus and only the temporary folder.
        const bool selected = DesktopPortal::prepare({true, {folder.path()}});
        // prepare reports true only when it set the theme itself. For the row "the user's choice
        // stays", gtk3 was already set, so it returns false and leaves gtk3.
        QCOMPARE(selected, chosen.isEmpty() && offered);
        QCOMPARE(qgetenv(DesktopPortal::platformThemeVariable), theme);
    }
};

// A QCoreApplication is enough, since these tests touch only files and the environment.
QTEST_GUILESS_MAIN(TestDesktopPortal)
#include "tst_desktopportal.moc"
