/*
 * Drives the real sign-in sheet, a web view window shown over a main window, against pages from a
 * loopback TestServer, and checks the Result<QUrl> that each start yields. init builds a fresh
 * server, QML engine, shown main window and LazySignInSheet for every test. startSheet stores the
 * outcome in m_outcome whenever the start finishes, so tests poll it with QTRY macros instead of
 * reading it at once. The cases cover ending on the callback scheme after HTTP, script and
 * form-post redirects, stopping other schemes without handing them to the desktop, a page that
 * cannot load, closing the window, no parent window and a missing sign-in module.
 */
#include "LazySignInSheet.h"
#include "OpenGLDriver.h"
#include "TestServer.h"

#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// The callback scheme passed to every start; the "prefix" rows below use a scheme that shares its
// first part but is not equal, so the sheet must compare whole schemes.
const auto scheme = u"quillet-test"_s;
// Upper bound in milliseconds for every QTRY wait and click deadline on the sheet in these tests.
constexpr int sheetTimeout = 30000;

// A page whose script sends the browser to each of `targets` in turn, 150 ms apart.
TestServer::Answer scriptedPage(const QList<QByteArray> &targets)
{
    QByteArray script;
    // The first navigation fires at 50 ms and each later one 150 ms after the one before it: for
    // three targets, at 50, 200 and 350 ms.
    int delay = 50;
    for (const auto &target : targets) {
        // Each target is pasted as raw bytes into a single-quoted script string, so a target must
        // not contain a single quote.
        script += "setTimeout(function() { location.href = '" + target + "'; }, " +
                  QByteArray::number(delay) + ");";
        delay += 150;
    }
    // The page is served with status 200 and its script runs once the page has loaded.
    return TestServer::text(200, "<!doctype html><p>Signing in</p><script>" + script + "</script>",
                            "text/html");
}

// Records every address handed to the desktop's URL handlers.
class DesktopOpener : public QObject {
    Q_OBJECT
public:
    // Every URL received, in order of arrival; the scheme tests expect it to stay empty.
    QList<QUrl> opened;
public Q_SLOTS:
    // Reached by name through QDesktopServices::setUrlHandler, so it must stay a slot called open.
    void open(const QUrl &url) { opened << url; }
};

} // namespace

// The real sheet on the session's display, against pages of a loopback server.
class TestSignInSheet : public QObject {
    Q_OBJECT

private:
    // Held in std::optional so that init can build each member afresh for every test and cleanup
    // can destroy them in a chosen order.
    std::optional<TestServer> m_server;
    std::optional<QQmlEngine> m_engine;
    std::optional<QWindow> m_mainWindow;
    std::optional<LazySignInSheet> m_sheet;
    // Empty until the sheet's start finishes; the QTRY waits poll this member.
    std::optional<Result<QUrl>> m_outcome;

    // True when the server has recorded any request to exactly this path, whatever its method.
    [[nodiscard]] bool hasRequest(const QString &path) const
    {
        const auto requests = m_server->requests();
        return std::any_of(requests.begin(), requests.end(),
                           [&](const auto &request) { return request.path == path; });
    }

    // Starts the sheet without waiting: the continuation writes the outcome whenever the start
    // finishes, so callers must spin the event loop before reading m_outcome.
    void startSheet(const QUrl &url, bool ephemeral)
    {
        m_sheet->start(url, scheme, ephemeral).then([this](Result<QUrl> outcome) {
            m_outcome = std::move(outcome);
        });
    }

private Q_SLOTS:
    void init()
    {
        // A fresh server for each test, so recorded requests and configured answers never carry
        // over between cases.
        m_server.emplace();
        QVERIFY(m_server->isListening());
        m_engine.emplace();
        m_mainWindow.emplace();
        m_mainWindow->resize(400, 300);
        m_mainWindow->show();
        // The parent window comes from a callback; a null answer, as in noWindowToAttachTo, ends
        // the start with missingWindow before any page is requested.
        m_sheet.emplace(*m_engine, [this] { return &*m_mainWindow; });
        // Clears the previous test's outcome so the QTRY waits cannot see a stale result.
        m_outcome.reset();
    }
    void cleanup()
    {
        // The sheet goes first because it was built from the engine and shows over the main
        // window; the server stays until the next init replaces it.
        m_sheet.reset();
        m_engine.reset();
        m_mainWindow.reset();
    }

    void aNavigationToTheCallbackSchemeEndsTheSheet_data()
    {
        // kind chooses how /authorize reaches the callback: an HTTP 302, a form posted by script
        // and answered with a 302, or a script setting location.href.
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<bool>("ephemeral");
        QTest::newRow("302 redirect, ephemeral") << QByteArray("redirect") << true;
        QTest::newRow("script redirect, persistent profile") << QByteArray("script") << false;
        QTest::newRow("script redirect, ephemeral") << QByteArray("script") << true;
        QTest::newRow("302 after a form post, ephemeral") << QByteArray("post") << true;
    }
    void aNavigationToTheCallbackSchemeEndsTheSheet()
    {
        QFETCH(QByteArray, kind);
        QFETCH(bool, ephemeral);

        // The state holds an escaped plus (%2B), so the comparison with the outcome at the end
        // also checks that the escape comes back unchanged.
        const QUrl callback(u"quillet-test://linkedin/callback?state=s%2B1&code=c"_s);
        if (kind == "redirect") {
            m_server->setAnswer("GET", u"/authorize"_s, TestServer::redirect(302, callback));
        } else if (kind == "post") {
            // The page submits a form to /submit from its own script, and the 302 that answers
            // that POST carries the callback.
            m_server->setAnswer("GET", u"/authorize"_s,
                                TestServer::text(200,
                                                 "<!doctype html><form id=f method=post "
                                                 "action=/submit><input name=a value=b></form>"
                                                 "<script>f.submit()</script>",
                                                 "text/html"));
            m_server->setAnswer("POST", u"/submit"_s, TestServer::redirect(302, callback));
        } else {
            // Script case: a single navigation to the callback, 50 ms after the page loads.
            m_server->setAnswer("GET", u"/authorize"_s, scriptedPage({callback.toEncoded()}));
        }

        startSheet(m_server->url(u"/authorize"_s), ephemeral);
        // The window exists as soon as start returns and is transient for the main window that the
        // callback supplied.
        QVERIFY(m_sheet->window());
        QCOMPARE(m_sheet->window()->transientParent(), &*m_mainWindow);
        // Success means an outcome holding exactly the callback URL, and the sheet's window gone
        // afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(m_outcome.has_value(), sheetTimeout);
        QVERIFY2(*m_outcome, qPrintable(m_outcome->error().description));
        QCOMPARE(m_outcome->value(), callback);
        QVERIFY(!m_sheet->window());
    }

    // Only the callback scheme ends the sheet; a page that heads for any other scheme is
    // stopped there, and nothing is handed to the desktop to open.
    void otherSchemesNeitherEndTheSheetNorOpenAnything_data()
    {
        // Three targets are each tried by script and by click, which makes six rows, plus one
        // javascript: row that is tried only by script.
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("clicked");
        for (const bool clicked : {false, true}) {
            const QByteArray how = clicked ? " (link clicked)" : " (script)";
            QTest::newRow(QByteArray("another application's scheme" + how).constData())
                << QByteArray("otherapp://callback?code=c") << clicked;
            QTest::newRow(QByteArray("a prefix of the callback scheme" + how).constData())
                << QByteArray("quillet://callback?code=c") << clicked;
            QTest::newRow(QByteArray("local file" + how).constData())
                << QByteArray("file:///etc/hostname") << clicked;
        }
        QTest::newRow("javascript (script)") << QByteArray("javascript:void(0)") << false;
    }
    void otherSchemesNeitherEndTheSheetNorOpenAnything()
    {
        QFETCH(QByteArray, target);
        QFETCH(bool, clicked);
        // Handlers are set for the target's scheme, http, https and the callback scheme, so
        // anything the sheet passed on to QDesktopServices would land in opener.opened.
        const QString targetScheme = QUrl::fromEncoded(target).scheme();
        DesktopOpener opener;
        for (const auto &watched : {targetScheme, u"http"_s, u"https"_s, scheme})
            QDesktopServices::setUrlHandler(watched, &opener, "open");
        // The guard unsets the same four handlers even when a QVERIFY returns early, so later
        // tests never call into the destroyed opener.
        const auto unsetHandlers = qScopeGuard([&] {
            for (const auto &watched : {targetScheme, u"http"_s, u"https"_s, scheme})
                QDesktopServices::unsetUrlHandler(watched);
        });
        // The outcome must still equal this URL, which shows that the blocked navigations did not
        // end the sheet with their own address.
        const QUrl callback(u"quillet-test://linkedin/callback?state=s"_s);
        if (clicked) {
            // A link over the whole page: a user's click may hand an address to another
            // application, which a script alone may not. The callback follows the click.
            m_server->setAnswer("GET", u"/loaded"_s, TestServer::status(204));
            m_server->setAnswer(
                "GET", u"/authorize"_s,
                TestServer::text(
                    200,
                    "<!doctype html><body style='margin:0'><a id='l' href='" + target +
                        "' style='display:block;width:100vw;height:100vh'>Continue</a><script>"
                        "document.getElementById('l').addEventListener('click', function() {"
                        " setTimeout(function() { location.href = '" +
                        callback.toEncoded() + "'; }, 300); }); fetch('/loaded');</script>",
                    "text/html"));
        } else {
            // Script case: the blocked target is tried twice, at 50 and 200 ms, and then the
            // callback at 350 ms ends the sheet.
            m_server->setAnswer("GET", u"/authorize"_s,
                                scriptedPage({target, target, callback.toEncoded()}));
        }

        startSheet(m_server->url(u"/authorize"_s), false);
        if (clicked) {
            // The QPointer becomes null when the sheet destroys its window on success, which also
            // ends the click loop below.
            QPointer<QQuickWindow> window = m_sheet->window();
            QVERIFY(window && QTest::qWaitForWindowExposed(window));
            QTRY_VERIFY_WITH_TIMEOUT(hasRequest(u"/loaded"_s), sheetTimeout);
            // A page can take input a little after it has loaded (later still on a busy
            // machine): click until the callback follows.
            const QDeadlineTimer deadline(sheetTimeout);
            // Each pass clicks the page centre, which the full-page link covers, then waits up to
            // one second for an outcome or the window's end; that wait's result is ignored because
            // the loop condition checks again.
            while (!m_outcome && window && !deadline.hasExpired()) {
                QTest::mouseClick(window, Qt::LeftButton, {},
                                  QPoint(window->width() / 2, window->height() / 2));
                std::ignore =
                    QTest::qWaitFor([&] { return m_outcome.has_value() || !window; }, 1000);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_outcome.has_value(), sheetTimeout);

        QVERIFY2(*m_outcome, qPrintable(m_outcome->error().description));
        QCOMPARE(m_outcome->value(), callback);
        // No URL reached any desktop handler, whether the blocked navigation came from a script or
        // a click.
        QCOMPARE(opener.opened, QList<QUrl>());
    }

    void aPageThatCannotBeOpenedFails()
    {
        // A loopback port that nobody listens on any more.
        QTcpServer closed;
        // Listening and then closing frees a loopback port that nothing serves, so the sheet's
        // load cannot connect.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();

        startSheet(QUrl(u"http://127.0.0.1:%1/authorize"_s.arg(port)), false);
        QTRY_VERIFY_WITH_TIMEOUT(m_outcome.has_value(), sheetTimeout);
        QVERIFY(!*m_outcome);
        // A load failure has the failedToLoad kind and carries a non-empty description.
        QVERIFY(m_outcome->error().is(WebAuthenticationSession::Failure::failedToLoad));
        QVERIFY(!m_outcome->error().description.isEmpty());
        // QTRY, because the window may close a little after the outcome is delivered.
        QTRY_VERIFY(!m_sheet->window());
    }

    void closingTheWindowCancels()
    {
        m_server->setAnswer("GET", u"/authorize"_s,
                            TestServer::text(200, "<!doctype html><p>Sign in</p>", "text/html"));
        startSheet(m_server->url(u"/authorize"_s), false);
        QPointer<QQuickWindow> window = m_sheet->window();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Waiting for the server to see the page request makes sure the close happens after
        // navigation has begun.
        QVERIFY(m_server->waitForRequests(1, std::chrono::milliseconds(sheetTimeout)));
        // Closing the window by hand is what must turn into the cancelled failure.
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(m_outcome.has_value(), sheetTimeout);
        QVERIFY(!*m_outcome);
        QVERIFY(m_outcome->error().is(WebAuthenticationSession::Failure::cancelled));
        // The QPointer becomes null once the sheet has destroyed the window that was closed.
        QTRY_VERIFY(!window);
    }

    void noWindowToAttachTo()
    {
        // A local sheet sharing init's engine, whose parent callback always yields nullptr.
        LazySignInSheet sheet(*m_engine, [] { return nullptr; });
        // QCoro::waitFor runs the event loop until the task finishes and returns its result.
        const auto outcome = QCoro::waitFor(sheet.start(m_server->url(u"/a"_s), scheme, false));
        QVERIFY(!outcome);
        QVERIFY(outcome.error().is(WebAuthenticationSession::Failure::missingWindow));
        // No request at all: the start gives up before it loads any page.
        QCOMPARE(m_server->requestCount(), 0);
    }

    // Without its web engine module the sheet cannot be shown, and says so.
    void aMissingModuleIsNotShown()
    {
        // The third argument points at a folder that does not exist, so loading the sign-in module
        // fails and logs the warning matched below.
        LazySignInSheet sheet(
            *m_engine, [this] { return &*m_mainWindow; }, QDir::tempPath() + u"/no-such-folder"_s);
        // ignoreMessage hides the expected warning and also fails the test if that warning is
        // never logged.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^The sign-in module could not be loaded"_s));
        const auto outcome = QCoro::waitFor(sheet.start(m_server->url(u"/a"_s), scheme, false));
        QVERIFY(!outcome);
        QVERIFY(outcome.error().is(WebAuthenticationSession::Failure::missingWindow));
        // The failure kind matches the no-parent case; only the description, the sheet's
        // notShownDescription, tells the two apart.
        QCOMPARE(outcome.error().description, LazySignInSheet::notShownDescription);
        QVERIFY(!sheet.window());
        QCOMPARE(m_server->requestCount(), 0);
    }
};

int main(int argc, char *argv[])
{
    // As the program does: the web engine itself is prepared by the first sheet.
    keepSoftwareOpenGLDriverLoaded();
    // Context sharing has to be set before the QGuiApplication is constructed, which is why it
    // comes before the next line.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestSignInSheet test;
    // qExec runs each private slot as a test, with init before it and cleanup after it.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signinsheet.moc"
