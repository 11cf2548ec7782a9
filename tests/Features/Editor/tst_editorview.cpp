// The editor screen rendered offscreen over the real editor view model: drafts in a draft store
// on a user-defaults file with a scripted drafts service, the account in a session store on an
// in-memory keychain, and the post and AI services talking to a loopback test server. The
// tests look at what the screen shows and press its keys the way a user would.

#include "AppStyle.h"
#include "DraftStore.h"
#include "EditorStores.h"
#include "EditorViewModel.h"
#include "LinkedInAuthError.h"
#include "LinkedInPostService.h"
#include "NaturalizeService.h"
#include "PostLength.h"
#include "ScreenView.h"
#include "ScriptedDraftSyncing.h"
#include "ScriptedSignIn.h"
#include "SeeMoreFold.h"
#include "TestServer.h"
#include "TextFormatting.h"

#include <QAccessible>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <string_view>

// Each test builds a fresh Harness, which adds a DraftStore and an EditorViewModel to the stores
// it inherits and loads EditorView.qml into an active QQuickView. The test then moves the screen
// into a state through reach(), key clicks, mouse clicks or wheel events, and reads QML properties
// back by objectName. The two static plugin imports register the Quillet QML modules, so the
// screen's qrc file and the inline Text built in the preview test can resolve their imports.
// Data-driven slots pair a _data table with a runner that fetches its columns in the same order.
// The Harness destructor drops the view and server, then waits for posting and naturalizing to
// stop.
Q_IMPORT_QML_PLUGIN(Quillet_SharedPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_EditorPlugin)

using namespace Qt::StringLiterals;
using namespace std::string_view_literals;

namespace {

// Paths the TestServer answers: the AI chat endpoint the NaturalizeService is pointed at, and the
// profile picture the token's pictureURL names.
const QString chatPath = u"/chat"_s;
const QString photoPath = u"/ada.png"_s;
// Taken from the service itself, so answers and request counts follow whatever path the service
// posts to.
const QString postPath = QString(LinkedInPostService::postPath);
// The only address saveAndPostShortcuts expects the screen to open in the browser after a post
// succeeds.
const QString recentActivity = u"https://www.linkedin.com/in/me/recent-activity/all/"_s;

// A solid-colour 48 by 48 PNG, encoded in memory. The Harness serves it at photoPath as the
// account's profile picture.
QByteArray photo()
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(QColor(0xc0, 0x70, 0x40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save writes through the buffer, so the buffer must be open for writing first; the
    // bytes end up in `bytes`.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Receives the addresses the screen opens in the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed to open(), in the order the screen opened them.
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices calls this slot by the name "open" given to setUrlHandler, so it must stay
    // a slot under that name.
    void open(const QUrl &url) { opened << url; }
};

// The screen in a window over a view model on real stores.
struct Harness : EditorStores {
    // The order matters: the photo answer must exist before the picture URL is fetched, and the
    // store must exist before the view model takes a reference to it.
    Harness()
    {
        server->setAnswer("GET", photoPath, TestServer::text(200, photo(), "image/png"));
        // The store gets the repository from EditorStores, the scripted sync, an empty telemetry
        // function, a fixed clock, and a provider that always returns 0.0.
        store = std::make_unique<DraftStore>(
            repository, &sync, AppTelemetry::Function{},
            [] { return QDateTime(QDate(2026, 1, 2), QTime(12, 0), Qt::UTC); }, [] { return 0.0; });
        // Telemetry from the view model is appended to `events` and its properties map is dropped;
        // tests then look for editorStarted and postStarted.
        viewModel = std::make_unique<EditorViewModel>(
            *store, session, signIn, postService, naturalizeService, aiSettings,
            [this](AppTelemetryEvent event, const QMap<QString, QString> &) { events << event; });
    }

    // Requests still waiting when a test ends fail as the server goes, so no task outlives
    // the services it runs in.
    ~Harness()
    {
        // The view goes before the server. Then QTRY_VERIFY spins the event loop until the view
        // model reports that neither request is still running.
        view.reset();
        server.reset();
        QTRY_VERIFY(!viewModel->isPosting() && !viewModel->isNaturalizing());
    }

    // A connected token whose picture URL points at the test server. With std::nullopt for the
    // headline, the "connected, no headline" row expects the author line to read "Now" instead.
    [[nodiscard]] LinkedInToken token(std::optional<QString> headline) const
    {
        LinkedInToken token;
        token.accessToken = u"access-1"_s;
        token.profile.memberID = u"member-1"_s;
        token.profile.name = u"Ada Example"_s;
        token.profile.pictureURL = server->url(photoPath).toString();
        token.profile.headline = std::move(headline);
        token.connectedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
        return token;
    }

    // Connects an account the way the window does: the session store takes the token, the
    // draft store the session; its first fetch of the server's drafts finds none.
    void connect(std::optional<QString> headline = u"Writes about posts"_s)
    {
        // Session and draft store get the same token, as the window gives them.
        const LinkedInToken connected = token(std::move(headline));
        session.setToken(connected);
        store->setSession(connected);
        // Each queued sync request is answered with an empty list. The loop ends only once the
        // store stops queuing fetches, so any follow-up fetch is answered too.
        while (sync.pendingCount() > 0)
            sync.succeedList({});
    }

    // Each call builds a new QQuickView and replaces, and so destroys, any earlier one;
    // foldLineStartsWithAWholeDash relies on this to reopen at several widths. On a load error it
    // logs the QML errors and returns false, for callers to QVERIFY.
    bool show(QSize size = {560, 980})
    {
        view = std::make_unique<QQuickView>();
        loadScreen(*view, u"qrc:/Quillet/Editor/UI/EditorView.qml"_s, viewModel.get(), size);
        if (view->status() != QQuickView::Ready) {
            qWarning() << view->errors();
            return false;
        }
        view->show();
        // Shortcuts reach only the active window.
        view->requestActivate();
        // Returns false if the window does not become active within QTest's default timeout.
        return QTest::qWaitForWindowActive(view.get());
    }

    [[nodiscard]] QQuickItem *root() const { return view->rootObject(); }
    // Searches the root's QObject children by objectName and returns nullptr when nothing matches.
    // textArea() and text() use the result directly, so the items they name must exist.
    [[nodiscard]] QQuickItem *item(const QString &name) const
    {
        return root()->findChild<QQuickItem *>(name);
    }
    [[nodiscard]] QQuickItem *textArea() const
    {
        return item(u"editor"_s)->property("textArea").value<QQuickItem *>();
    }
    // The Flickable that scrolls the screen's page.
    [[nodiscard]] QQuickItem *page() const
    {
        // Null when the screen has no "page" item; callers QVERIFY the result.
        auto *page = item(u"page"_s);
        return page ? page->property("contentItem").value<QQuickItem *>() : nullptr;
    }
    [[nodiscard]] QString text(const QString &name) const
    {
        return item(name)->property("text").toString();
    }

    // forceActiveFocus may take effect only after the window processes events, so this polls until
    // the text area really holds focus.
    bool focusEditor() const
    {
        textArea()->forceActiveFocus();
        return QTest::qWaitFor([this] { return textArea()->hasActiveFocus(); });
    }
    void select(int start, int end) const
    {
        // Calls the QML text area's select(start, end), with positions in UTF-16 units; equal
        // positions leave only a caret.
        QMetaObject::invokeMethod(textArea(), "select", Q_ARG(int, start), Q_ARG(int, end));
    }

    void screenshot(const QString &name) const
    {
        // PNGs go to a screenshots folder beside the test binary, created on demand, named
        // editorview-<name>.png.
        const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
        QDir().mkpath(folder);
        // A failed save marks the test failed, but QVERIFY returns only from this helper.
        QVERIFY(view->grabWindow().save(folder + u"/editorview-"_s + name + u".png"_s));
    }

    // Its signInCount shows whether a key press tried to start sign-in.
    ScriptedSignIn signIn;
    // Sync requests the draft store makes stay queued until a test answers them with succeed,
    // succeedList or fail.
    ScriptedDraftSyncing sync;
    // Declared before postService and naturalizeService because their initializers call
    // server->url(); members are built in declaration order.
    std::unique_ptr<TestServer> server = std::make_unique<TestServer>();
    LinkedInPostService postService{server->url()};
    NaturalizeService naturalizeService{server->url(chatPath)};
    std::unique_ptr<DraftStore> store;
    // Every telemetry event the view model reported, in order, including duplicates.
    QList<AppTelemetryEvent> events;
    // Declared after store, which it holds by reference.
    std::unique_ptr<EditorViewModel> viewModel;
    std::unique_ptr<QQuickView> view;
};

// The states of the screen, each reached the way the user reaches it.
enum class State {
    blank,
    whiteSpace,
    // reach() does nothing for this state, so the screen shows the view model's starting text,
    // which the table expects to be DraftStore::newPostText.
    newPost,
    text,
    longText,
    naturalizing,
    posting,
    connected,
    connectedWithoutHeadline,
    saved,
    syncPending,
    syncFailed,
    synced,
};

// Forty lines ending in a newline, then one without, so the preview lays it out as 41 lines, the
// count checked for State::longText.
const QString longPost = u"Line of a long post that goes on.\n"_s.repeated(40) + u"The end."_s;

// Called after show() in eachStateShowsWhatItShould, so every change reaches the screen through
// its bindings. A failed QVERIFY or QCOMPARE here returns only from reach; the caller checks
// QTest::currentTestFailed().
void reach(Harness &h, State state)
{
    switch (state) {
    case State::blank:
        h.viewModel->setEditorText({});
        break;
    case State::whiteSpace:
        // Only spaces, tabs and newlines: the table expects this to behave like blank, with the
        // wand and clear button off and the placeholder in the preview.
        h.viewModel->setEditorText(u"  \n\t \n "_s);
        break;
    case State::newPost:
        break;
    case State::text:
        h.viewModel->setEditorText(u"Hello LinkedIn"_s);
        break;
    case State::longText:
        h.viewModel->setEditorText(longPost);
        break;
    case State::naturalizing:
        // An API key makes naturalizing possible, and an answer that never comes keeps the
        // request, and so the state, open until the Harness ends.
        h.aiSettings.setApiKey(u"key-1"_s);
        h.server->setAnswer("POST", chatPath, TestServer::neverAnswer());
        h.viewModel->setEditorText(u"Hello LinkedIn"_s);
        h.viewModel->naturalizeEnglish();
        // Waits until the request has reached the server, so the view model is really naturalizing
        // when the screen is checked.
        QVERIFY(h.server->waitForRequests(1));
        break;
    case State::posting:
        // Posting needs the connected account; the post request is then held open the same way as
        // the chat request above.
        h.connect();
        h.server->setAnswer("POST", postPath, TestServer::neverAnswer());
        h.viewModel->setEditorText(u"Hello LinkedIn"_s);
        h.viewModel->publish();
        QVERIFY(h.server->waitForRequests(1));
        break;
    case State::connected:
        h.connect();
        h.viewModel->setEditorText(u"Hello LinkedIn"_s);
        break;
    case State::connectedWithoutHeadline:
        h.connect(std::nullopt);
        h.viewModel->setEditorText(u"Hello LinkedIn"_s);
        break;
    case State::saved:
        h.viewModel->setEditorText(u"Hello LinkedIn"_s);
        // No account is connected, so the sync line stays at "Saved locally" while the status line
        // shows the saved message.
        h.viewModel->save();
        break;
    case State::syncPending:
    case State::syncFailed:
    case State::synced:
        // With an account, saving queues exactly one sync request. syncFailed answers it with a
        // transport error and synced with success; syncPending leaves it queued.
        h.connect();
        h.viewModel->setEditorText(u"Hello LinkedIn"_s);
        h.viewModel->save();
        QCOMPARE(h.sync.pendingCount(), 1);
        if (state == State::syncFailed)
            h.sync.fail(Error::transport(u"Connection refused"_s));
        else if (state == State::synced)
            h.sync.succeed();
        break;
    }
}

// Every visible text item under `item`, for finding a tool tip by its text.
bool showsText(QQuickItem *item, const QString &text)
{
    // An invisible item hides its whole subtree, so a closed tool tip whose Text is still there
    // does not count.
    if (!item->isVisible())
        return false;
    // Only Text items count, so a button whose own text property matches the tool tip does not
    // give a false match.
    if (item->property("text").toString() == text && item->inherits("QQuickText"))
        return true;
    const auto children = item->childItems();
    // Depth-first over the child items; stops at the first match.
    return std::any_of(children.cbegin(), children.cend(),
                       [&](QQuickItem *child) { return showsText(child, text); });
}

// Turns the mouse wheel by `notches` (positive: towards the user, scrolling down) over the
// middle of what the window shows of `item`, as the window system delivers it.
void turnWheel(QQuickView &view, QQuickItem *item, int notches)
{
    // Clipped to the window, so an item taller than the view is hit in the middle of its visible
    // part, not below the window's bottom.
    const QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                             .intersected(QRectF(QPointF(), view.size()));
    const QPointF at = shown.center();
    // Each notch is an angle delta of 120 in y, negated, so notches = 3 sends -360 and scrolls
    // down, and notches = -1 sends +120 and scrolls up.
    QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Far apart in time, as separate turns of the wheel.
    static ulong timestamp = 0;
    timestamp += 1000;
    wheel.setTimestamp(timestamp);
    // Delivered at once through the window's event handling, with no need to wait for a queued
    // event.
    QCoreApplication::sendEvent(&view, &wheel);
}

// The item as drawn, children included, wherever the page is scrolled.
QImage grab(QQuickItem *item)
{
    // grabToImage returns null when the item cannot be grabbed, for example when it is not in a
    // window; the caller then gets a null image.
    const QSharedPointer<QQuickItemGrabResult> result = item->grabToImage();
    if (!result)
        return {};
    QSignalSpy ready(result.data(), &QQuickItemGrabResult::ready);
    // Waits up to 5000 ms for the asynchronous grab; a timeout also yields a null image.
    return ready.wait(5000) ? result->image() : QImage();
}

QString accessibleName(QQuickItem *item)
{
    // An empty name when the item exposes no accessible interface.
    const auto *accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

} // namespace

// Registers State with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(State)

class TestEditorView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The headline column does double duty: empty means no account, with the connect hint and not
    // the author row, and otherwise it is the text the author line must show. The status column is
    // empty when no status line should show.
    void eachStateShowsWhatItShould_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("syncState");
        QTest::addColumn<QString>("postLabel");
        QTest::addColumn<bool>("postEnabled");
        QTest::addColumn<QString>("wandName");
        QTest::addColumn<bool>("wandEnabled");
        QTest::addColumn<bool>("clearShown");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("headline"); // empty: not connected, the hint shows
        QTest::addColumn<QString>("status");   // empty: no status line

        const QString local = u"Saved locally"_s;
        const QString post = u"Post to LinkedIn"_s;
        const QString wand = u"Naturalize English"_s;
        const QString placeholder(EditorViewModel::previewPlaceholder);
        const QString hello = u"Hello LinkedIn"_s;
        const QString saved(DraftStore::draftSavedMessage);

        QTest::newRow("blank") << State::blank << local << post << true << wand << false << false
                               << placeholder << QString() << QString();
        QTest::newRow("white space only")
            << State::whiteSpace << local << post << true << wand << false << false << placeholder
            << QString() << QString();
        QTest::newRow("new post") << State::newPost << local << post << true << wand << true << true
                                  << QString(DraftStore::newPostText) << QString() << QString();
        QTest::newRow("text") << State::text << local << post << true << wand << true << true
                              << hello << QString() << QString();
        QTest::newRow("long text") << State::longText << local << post << true << wand << true
                                   << true << longPost << QString() << QString();
        // The rewrite disables both the post button and the wand, and the wand's accessible name
        // changes to "Naturalizing English", while the clear button stays shown.
        QTest::newRow("naturalizing")
            << State::naturalizing << local << post << false << u"Naturalizing English"_s << false
            << true << hello << QString() << QString(EditorViewModel::naturalizingMessage);
        // A held post disables the post button, relabels it "Posting...", and disables the wand,
        // while the sync line still reads "Synced".
        QTest::newRow("posting") << State::posting << u"Synced"_s << u"Posting..."_s << false
                                 << wand << false << true << hello << u"Writes about posts"_s
                                 << QString();
        QTest::newRow("connected") << State::connected << u"Synced"_s << post << true << wand
                                   << true << true << hello << u"Writes about posts"_s << QString();
        // No headline on the token: the author row still shows, with "Now" in its headline line.
        QTest::newRow("connected, no headline")
            << State::connectedWithoutHeadline << u"Synced"_s << post << true << wand << true
            << true << hello << u"Now"_s << QString();
        QTest::newRow("saved") << State::saved << local << post << true << wand << true << true
                               << hello << QString() << saved;
        QTest::newRow("sync pending")
            << State::syncPending << u"Sync pending"_s << post << true << wand << true << true
            << hello << u"Writes about posts"_s << saved;
        QTest::newRow("sync failed")
            << State::syncFailed << u"Sync failed, will retry"_s << post << true << wand << true
            << true << hello << u"Writes about posts"_s << saved;
        QTest::newRow("synced") << State::synced << u"Synced"_s << post << true << wand << true
                                << true << hello << u"Writes about posts"_s << saved;
    }
    // Harness and show() come first and reach() after, so each state is reached while the screen
    // is live, as a user would reach it.
    void eachStateShowsWhatItShould()
    {
        QFETCH(State, state);
        QFETCH(QString, syncState);
        QFETCH(QString, postLabel);
        QFETCH(bool, postEnabled);
        QFETCH(QString, wandName);
        QFETCH(bool, wandEnabled);
        QFETCH(bool, clearShown);
        QFETCH(QString, preview);
        QFETCH(QString, headline);
        QFETCH(QString, status);

        Harness h;
        QVERIFY(h.show());
        reach(h, state);
        // Set by a failed check inside reach(), whose QVERIFY returned only from reach.
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(h.text(u"syncState"_s), syncState);
        QVERIFY(h.item(u"syncState"_s)->isVisible());

        auto *postButton = h.item(u"postButton"_s);
        QCOMPARE(postButton->property("text").toString(), postLabel);
        QCOMPARE(accessibleName(postButton), postLabel);
        QCOMPARE(postButton->isEnabled(), postEnabled);
        // A disabled button is drawn at AppStyle's disabled opacity and an enabled one fully
        // opaque.
        QCOMPARE(postButton->opacity(), postEnabled ? 1.0 : AppStyle::disabledOpacity());
        auto *saveButton = h.item(u"saveButton"_s);
        QCOMPARE(saveButton->property("text").toString(), u"Save draft"_s);
        QVERIFY(saveButton->isEnabled());

        auto *wand = h.item(u"naturalizeButton"_s);
        QCOMPARE(accessibleName(wand), wandName);
        QCOMPARE(wand->isEnabled(), wandEnabled);
        QCOMPARE(wand->opacity(), wandEnabled ? 1.0 : AppStyle::disabledOpacity());

        // Hidden and out of reach without text, fully shown with it.
        auto *clear = h.item(u"clearButton"_s);
        // Both disabled and fully transparent, so the hidden button takes no clicks and does not
        // show.
        QCOMPARE(clear->isEnabled(), clearShown);
        QCOMPARE(clear->opacity(), clearShown ? 1.0 : 0.0);
        QCOMPARE(accessibleName(clear), u"Clear post text"_s);

        // The whole post, never cut short.
        auto *previewText = h.item(u"previewText"_s);
        QCOMPARE(previewText->property("text").toString(), preview);
        QCOMPARE(accessibleName(previewText), preview);
        QVERIFY(!previewText->property("truncated").toBool());
        // 41 lines for longPost; every other row's preview, placeholder and new-post text
        // included, is a single line.
        QCOMPARE(previewText->property("lineCount").toInt(), state == State::longText ? 41 : 1);
        // The card must be at least as tall as its text, so no line is clipped.
        QVERIFY(h.item(u"preview"_s)->height() >= previewText->height());

        // The hint and the author row are never shown together; the headline column decides which
        // one shows.
        QCOMPARE(h.item(u"connectHint"_s)->isVisible(), headline.isEmpty());
        QCOMPARE(h.text(u"connectHint"_s), u"Connect LinkedIn to preview your profile."_s);
        QCOMPARE(h.item(u"authorRow"_s)->isVisible(), !headline.isEmpty());
        if (!headline.isEmpty()) {
            QCOMPARE(h.text(u"authorName"_s), u"Ada Example"_s);
            QCOMPARE(h.text(u"authorHeadline"_s), headline);
            QCOMPARE(h.item(u"authorPhoto"_s)->width(), 48.0);
            // The picture is fetched from the test server asynchronously, so this polls until the
            // photo item has an image.
            QTRY_VERIFY(h.item(u"authorPhoto"_s)->property("hasImage").toBool());
        }

        QCOMPARE(h.item(u"statusLine"_s)->isVisible(), !status.isEmpty());
        if (!status.isEmpty()) {
            QCOMPARE(h.text(u"statusLine"_s), status);
            QCOMPARE(accessibleName(h.item(u"statusLine"_s)), status);
        }

        // Opening the screen on a text is not the user's first edit.
        QVERIFY(!h.events.contains(AppTelemetryEvent::editorStarted));

        // The data tag becomes the file name: "connected, no headline" becomes
        // "connected,-no-headline" and then "connected-no-headline".
        h.screenshot(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u','));
    }

    // Eleven toolbar children in order, indices 0 to 10, with separators at 6 and 8. Only the
    // naturalize item needs text. The style column is empty for items whose label is not drawn in
    // a styled font.
    void toolbarItems_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label"); // the text, or the symbol's name
        QTest::addColumn<QString>("name");  // the accessible name; empty for a separator
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("style");  // how a text label is drawn
        QTest::addColumn<bool>("needsText"); // disabled while the editor holds no text

        QTest::newRow("bold") << 0 << u"B"_s << u"Bold"_s << u"Bold (Ctrl+B)"_s << u"bold"_s
                              << false;
        QTest::newRow("italic") << 1 << u"I"_s << u"Italic"_s << u"Italic (Ctrl+I)"_s << u"italic"_s
                                << false;
        QTest::newRow("strikethrough")
            << 2 << u"S"_s << u"Strikethrough"_s << u"Strikethrough (Ctrl+Shift+X)"_s
            << u"strikeout"_s << false;
        QTest::newRow("underline")
            << 3 << u"U"_s << u"Underline"_s << u"Underline (Ctrl+U)"_s << u"underline"_s << false;
        QTest::newRow("code") << 4 << u"<>"_s << u"Code"_s << u"Code (Ctrl+E)"_s << QString()
                              << false;
        QTest::newRow("clear formatting") << 5 << u"T/"_s << u"Clear formatting"_s
                                          << u"Clear formatting (Ctrl+\\)"_s << QString() << false;
        QTest::newRow("first separator")
            << 6 << QString() << QString() << QString() << QString() << false;
        QTest::newRow("naturalize") << 7 << u"wand.and.stars"_s << u"Naturalize English"_s
                                    << u"Naturalize English"_s << QString() << true;
        QTest::newRow("second separator")
            << 8 << QString() << QString() << QString() << QString() << false;
        QTest::newRow("bullets") << 9 << u"list.bullet"_s << u"Bulleted list"_s
                                 << u"Bulleted list (Ctrl+Shift+8)"_s << QString() << false;
        QTest::newRow("numbered") << 10 << u"list.number"_s << u"Numbered list"_s
                                  << u"Numbered list (Ctrl+Shift+7)"_s << QString() << false;
    }
    void toolbarItems()
    {
        QFETCH(int, index);
        QFETCH(QString, label);
        QFETCH(QString, name);
        QFETCH(QString, toolTip);
        QFETCH(QString, style);
        QFETCH(bool, needsText);

        Harness h;
        // An empty editor, so items that need text start disabled.
        h.viewModel->setEditorText({});
        QVERIFY(h.show());
        auto *toolbar = h.item(u"toolbar"_s);
        QCOMPARE(toolbar->height(), 44.0);
        // The toolbar's contentItem holds one row, whose children are the eleven items.
        const auto items = toolbar->property("contentItem")
                               .value<QQuickItem *>()
                               ->childItems()
                               .first()
                               ->childItems();
        QCOMPARE(items.size(), 11);
        auto *item = items.at(index);

        if (name.isEmpty()) {
            // A separator carries no label or name; the rest of this branch checks its geometry
            // and that it has no accessible name.
            QCOMPARE(item->width(), 21.0); // a 1-point line with 10 points either side
            const auto *line = item->childItems().first();
            QCOMPARE(line->height(), 24.0);
            // The line's middle is at 22, half the toolbar's 44-point height, so separators sit
            // centred.
            QCOMPARE(line->mapToItem(toolbar, {0, line->height() / 2}).y(), 22.0);
            QVERIFY(QAccessible::queryAccessibleInterface(item) == nullptr ||
                    accessibleName(item).isEmpty());
            return;
        }
        QCOMPARE(item->width(), 44.0);
        QCOMPARE(item->height(), 44.0);
        QCOMPARE(accessibleName(item), name);
        // Items drawn with a symbol expose a "symbol" property and are checked by it; the rest are
        // text labels and are checked by text and font.
        if (item->property("symbol").isValid()) {
            QCOMPARE(item->property("symbol").toString(), label);
        } else {
            QCOMPARE(item->property("text").toString(), label);
            const auto font = item->property("font").value<QFont>();
            // Exactly the flag that matches the style is set. Code and clear formatting have an
            // empty style, so all four flags must be off.
            QCOMPARE(font.pixelSize(), 18);
            QCOMPARE(font.bold(), style == u"bold"_s);
            QCOMPARE(font.italic(), style == u"italic"_s);
            QCOMPARE(font.strikeOut(), style == u"strikeout"_s);
            QCOMPARE(font.underline(), style == u"underline"_s);
        }
        QCOMPARE(item->isEnabled(), !needsText);
        // Once the editor holds text, every item, the naturalize one included, is enabled.
        h.viewModel->setEditorText(u"Some text"_s);
        QVERIFY(item->isEnabled());

        // Hovering shows the tool tip with the shortcut.
        const QPointF centre = item->mapToScene({item->width() / 2, item->height() / 2});
        QTest::mouseMove(h.view.get(), centre.toPoint());
        // Polled because the tool tip appears only after a hover delay.
        QTRY_VERIFY(showsText(h.view->contentItem(), toolTip));
    }

    // The clear button's tool tip goes with the button once a click has emptied the post.
    void clearButtonTakesItsToolTipAlong()
    {
        Harness h;
        h.viewModel->setEditorText(u"Some text"_s);
        QVERIFY(h.show());
        auto *clear = h.item(u"clearButton"_s);
        const QPoint centre =
            clear->mapToScene({clear->width() / 2, clear->height() / 2}).toPoint();
        QTest::mouseMove(h.view.get(), centre);
        QTRY_VERIFY(showsText(h.view->contentItem(), u"Clear post text"_s));
        QTest::mouseClick(h.view.get(), Qt::LeftButton, {}, centre);
        // The click is handled synchronously, so the store is already empty.
        QCOMPARE(h.store->editorText(), QString());
        QCOMPARE(clear->opacity(), 0.0);
        // The pointer has not moved, yet the tool tip must disappear once the button fades out.
        QTRY_VERIFY(!showsText(h.view->contentItem(), u"Clear post text"_s));
    }

    // Every toolbar item answers the pointer: a light mark while hovered, a stronger one
    // while pressed.
    void toolbarItemsShowHoverAndPress_data()
    {
        // A sample of items: a text label, a clear-formatting label, the symbol item that needs
        // text (disabled here, as the editor is empty), and a list item.
        QTest::addColumn<int>("index");
        QTest::newRow("bold") << 0;
        QTest::newRow("clear formatting") << 5;
        QTest::newRow("naturalize") << 7;
        QTest::newRow("numbered") << 10;
    }
    void toolbarItemsShowHoverAndPress()
    {
        QFETCH(int, index);
        Harness h;
        QVERIFY(h.show());
        auto *toolbar = h.item(u"toolbar"_s);
        auto *button = toolbar->property("contentItem")
                           .value<QQuickItem *>()
                           ->childItems()
                           .first()
                           ->childItems()
                           .at(index);
        // The hover and press marks are read from the background's colour alpha.
        auto *background = button->property("background").value<QQuickItem *>();
        QVERIFY(background);
        // How strongly the background marks the button.
        const auto mark = [background] {
            return background->property("color").value<QColor>().alphaF();
        };
        const QPoint centre =
            button->mapToScene({button->width() / 2, button->height() / 2}).toPoint();
        // At rest the background is fully transparent.
        QCOMPARE(mark(), 0.0);
        // Moving to a corner first makes the next move a real entry into the button, so hover
        // starts.
        QTest::mouseMove(h.view.get(), QPoint(1, 1));
        QTest::mouseMove(h.view.get(), centre);
        QTRY_VERIFY(mark() > 0);
        const qreal hovered = mark();
        QTest::mousePress(h.view.get(), Qt::LeftButton, {}, centre);
        QTRY_VERIFY(mark() > hovered);
        QTest::mouseRelease(h.view.get(), Qt::LeftButton, {}, centre);
        // The pointer is still over the button after release, so the mark falls back to the hover
        // level, not to zero.
        QTRY_COMPARE(mark(), hovered);
    }

    void actionBarToolTipsNameTheirShortcuts_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("save") << u"saveButton"_s << u"Save draft (Ctrl+S)"_s;
        QTest::newRow("post") << u"postButton"_s << u"Post to LinkedIn (Ctrl+Return)"_s;
    }
    void actionBarToolTipsNameTheirShortcuts()
    {
        QFETCH(QString, button);
        QFETCH(QString, toolTip);
        Harness h;
        QVERIFY(h.show());
        auto *item = h.item(button);
        // The pointer goes to the button's centre; the tool tip must show the shortcut in
        // brackets.
        QTest::mouseMove(h.view.get(),
                         item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
        QTRY_VERIFY(showsText(h.view->contentItem(), toolTip));
    }

    // A narrow window scrolls the toolbar sideways instead of squeezing or cutting its items.
    void narrowWindowScrollsTheToolbar()
    {
        Harness h;
        // At 320 points wide the toolbar's items no longer fit, so its content is wider than the
        // toolbar.
        QVERIFY(h.show({320, 700}));
        auto *toolbar = h.item(u"toolbar"_s);
        QVERIFY(toolbar->property("contentWidth").toReal() > toolbar->width());
        // A hard sideways flick must move contentX off zero, which shows that the toolbar scrolls.
        QMetaObject::invokeMethod(toolbar, "flick", Q_ARG(qreal, -3000), Q_ARG(qreal, 0));
        QTRY_VERIFY(toolbar->property("contentX").toReal() > 0);
        // Waits for the motion to stop before the screenshot.
        QTRY_VERIFY(!toolbar->property("moving").toBool());
        h.screenshot(u"narrow"_s);
    }

    // Each formatting shortcut acts on the selection as one step: Ctrl+Z takes it back and
    // Ctrl+Shift+Z does it again, and the draft store follows every step.
    void formattingShortcutsAreOneUndoStep_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("expected");

        // In the expected column U+0336 and U+0332 are the combining long stroke overlay and
        // combining low line, put after each selected letter.
        const QString hello = u"Hello 2025"_s;
        QTest::newRow("Ctrl+B bold")
            << int(Qt::Key_B) << false << hello << 0 << 10 << TextFormatting::bold(hello);
        QTest::newRow("Ctrl+I italic") << int(Qt::Key_I) << false << hello << 0 << 5
                                       << TextFormatting::italic(u"Hello"_s) + u" 2025"_s;
        QTest::newRow("Ctrl+Shift+X strikethrough")
            << int(Qt::Key_X) << true << u"ab"_s << 0 << 2 << u"a\u0336b\u0336"_s;
        QTest::newRow("Ctrl+U underline")
            << int(Qt::Key_U) << false << u"ab"_s << 0 << 2 << u"a\u0332b\u0332"_s;
        QTest::newRow("Ctrl+E code") << int(Qt::Key_E) << false << u"x"_s << 0 << 1 << u"`x`"_s;
        QTest::newRow("Ctrl+\\ clear formatting")
            << int(Qt::Key_Backslash) << false << u"`"_s + TextFormatting::bold(u"Hi"_s) + u"`"_s
            << 0 << 6 << u"Hi"_s;
        // Only a caret in the first line, yet both lines are expected to get the "- " prefix.
        QTest::newRow("Ctrl+Shift+8 bullets, caret only")
            << int(Qt::Key_8) << true << u"abc\ndef"_s << 1 << 1 << u"- abc\n- def"_s;
        // The selection from 0 to 5 ends inside "def", and all three lines are expected to be
        // numbered.
        QTest::newRow("Ctrl+Shift+7 numbered") << int(Qt::Key_7) << true << u"abc\ndef\nghi"_s << 0
                                               << 5 << u"1. abc\n2. def\n3. ghi"_s;
    }
    void formattingShortcutsAreOneUndoStep()
    {
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, expected);

        Harness h;
        // Set before show(), so this is the text the screen opens with, the point where undoing
        // stops.
        h.viewModel->setEditorText(text);
        QVERIFY(h.show());
        QVERIFY(h.focusEditor());
        h.select(start, end);
        const Qt::KeyboardModifiers modifiers =
            shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;

        QTest::keyClick(h.view.get(), Qt::Key(key), modifiers);
        // The store and the preview follow the shortcut synchronously.
        QCOMPARE(h.store->editorText(), expected);
        QCOMPARE(h.text(u"previewText"_s), expected);
        // Formatting is not typing: the first-edit event waits for the user's own edits.
        QVERIFY(!h.events.contains(AppTelemetryEvent::editorStarted));

        // A single undo brings back the whole original text, so the formatting was one step.
        QTest::keyClick(h.view.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(h.store->editorText(), text);
        // The text the screen opened with is where undoing stops.
        QTest::keyClick(h.view.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(h.store->editorText(), text);
        // Ctrl+Shift+Z redoes the formatting, and the store follows.
        QTest::keyClick(h.view.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(h.store->editorText(), expected);
    }

    void saveAndPostShortcuts()
    {
        Harness h;
        UrlCatcher catcher;
        // https URLs the screen opens go to the catcher, not to a real browser. The scope guard
        // removes the handler when the test ends, including on an early return from a failed
        // check.
        QDesktopServices::setUrlHandler(u"https"_s, &catcher, "open");
        const auto unsetHandler =
            qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"https"_s); });
        h.connect();
        // The post endpoint answers 200 with an empty JSON object.
        h.server->setAnswer("POST", postPath, TestServer::json(200, "{}"));
        h.viewModel->setEditorText(u"Ship it"_s);
        QVERIFY(h.show());
        QVERIFY(h.focusEditor());
        // The root QML item's postSucceeded signal, connected by its string signature.
        QSignalSpy posted(h.root(), SIGNAL(postSucceeded()));

        QTest::keyClick(h.view.get(), Qt::Key_S, Qt::ControlModifier);
        // Ctrl+S adds one draft and leaves the editor's text in place.
        QCOMPARE(h.store->draftCount(), 1);
        QCOMPARE(h.text(u"statusLine"_s), QString(DraftStore::draftSavedMessage));
        QCOMPARE(h.store->editorText(), u"Ship it"_s);

        QTest::keyClick(h.view.get(), Qt::Key_Return, Qt::ControlModifier);
        // Polled because the post goes over the loopback server asynchronously.
        QTRY_COMPARE(posted.count(), 1);
        QCOMPARE(h.text(u"statusLine"_s), QString(EditorViewModel::postedMessage));
        // Exactly one post request, so the shortcut did not send twice.
        QCOMPARE(h.server->requests("POST", postPath).size(), 1);
        // The posted draft is gone and the member's own activity opens in the browser.
        QCOMPARE(h.store->draftCount(), 0);
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl(recentActivity)});
        h.screenshot(u"posted"_s);
    }

    // "New post" (Ctrl+N, or its button) starts a new post; the unsaved text it took out of
    // the editor comes back with the status line's Undo.
    void newPostKeepsAWayBack_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Ctrl+N") << true;
        QTest::newRow("the button") << false;
    }
    void newPostKeepsAWayBack()
    {
        QFETCH(bool, byKey);
        Harness h;
        h.viewModel->setEditorText(u"Half a thought"_s);
        QVERIFY(h.show());
        QVERIFY(h.focusEditor());
        // Before New post, the status line offers no Undo.
        QVERIFY(!h.item(u"undoButton"_s)->isVisible());

        if (byKey) {
            QTest::keyClick(h.view.get(), Qt::Key_N, Qt::ControlModifier);
        } else {
            auto *button = h.item(u"newPostButton"_s);
            QTest::mouseClick(
                h.view.get(), Qt::LeftButton, {},
                button->mapToScene({button->width() / 2, button->height() / 2}).toPoint());
        }
        // The editor now holds the new-post text, and the draft count stays 0, so the set-aside
        // text was not saved as a draft.
        QCOMPARE(h.store->editorText(), QString(DraftStore::newPostText));
        QCOMPARE(h.text(u"statusLine"_s), QString(DraftStore::setAsideMessage));
        QCOMPARE(h.store->draftCount(), 0);
        auto *undo = h.item(u"undoButton"_s);
        // Polled, since the Undo button appears after the status change.
        QTRY_VERIFY(undo->isVisible());
        QTest::qWait(200); // laid out in the status line
        h.screenshot(u"new-post-undo"_s);

        QTest::mouseClick(h.view.get(), Qt::LeftButton, {},
                          undo->mapToScene({undo->width() / 2, undo->height() / 2}).toPoint());
        // Clicking Undo puts the set-aside text back in the editor.
        QCOMPARE(h.store->editorText(), u"Half a thought"_s);
        QTRY_VERIFY(!undo->isVisible());
    }

    // While the AI rewrite runs, the post key does nothing, as the disabled button would.
    void postShortcutWaitsForTheRewrite()
    {
        Harness h;
        // Unlike eachStateShowsWhatItShould, this state is reached before the screen is shown.
        reach(h, State::naturalizing);
        QVERIFY(h.show());
        QVERIFY(h.focusEditor());

        QTest::keyClick(h.view.get(), Qt::Key_Return, Qt::ControlModifier);
        // No sign-in began either, though no account is connected.
        QCOMPARE(h.signIn.signInCount, 0);
        QVERIFY(!h.viewModel->isPosting());
        // No posting, and no postStarted event.
        QVERIFY(!h.events.contains(AppTelemetryEvent::postStarted));
    }

    // The page scrolls under the wheel wherever the pointer is, the text box included.
    void wheelOverTheTextScrollsThePage()
    {
        Harness h;
        h.viewModel->setEditorText(longPost);
        // longPost in a 600-point window, so the page has room to scroll.
        QVERIFY(h.show({560, 600}));
        auto *page = h.page();
        QVERIFY(page);
        QCOMPARE(page->property("contentY").toReal(), 0.0);

        turnWheel(*h.view, h.textArea(), 3);
        // Three notches down must move the page more than 100 points, even though the pointer is
        // over the text box.
        QTRY_VERIFY(page->property("contentY").toReal() > 100);
        // The scroll may animate, so this waits for it to stop before reading the position.
        QTRY_VERIFY(!page->property("moving").toBool());
        const qreal scrolled = page->property("contentY").toReal();
        turnWheel(*h.view, h.textArea(), -1);
        // One notch up then moves the page back towards the top.
        QTRY_VERIFY(page->property("contentY").toReal() < scrolled);
    }

    // Typing and moving the caret through a long post keep the caret in sight.
    void caretStaysInSight_data()
    {
        // Each row lists keys pressed with the given modifiers, then the characters typed. Rows
        // starting at the end first scroll the page back to the top with the wheel.
        QTest::addColumn<bool>("fromEnd"); // the caret starts at the end instead of the start
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("typed"); // typed after the keys
        const QList<int> end{Qt::Key_End};
        QTest::newRow("Ctrl+End, then typing")
            << false << end << Qt::KeyboardModifiers(Qt::ControlModifier) << u"More"_s;
        QTest::newRow("typing new lines at the end")
            << true << QList<int>{Qt::Key_Return, Qt::Key_Return, Qt::Key_Return}
            << Qt::KeyboardModifiers() << u"Last"_s;
        QTest::newRow("Ctrl+Home") << true << QList<int>{Qt::Key_Home}
                                   << Qt::KeyboardModifiers(Qt::ControlModifier) << QString();
        QTest::newRow("Page Down")
            << false << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown}
            << Qt::KeyboardModifiers() << QString();
        QTest::newRow("Page Up") << true << QList<int>{Qt::Key_PageUp, Qt::Key_PageUp}
                                 << Qt::KeyboardModifiers() << QString();
        QTest::newRow("Down arrow")
            << false << QList<int>(30, Qt::Key_Down) << Qt::KeyboardModifiers() << QString();
        QTest::newRow("Up arrow") << true << QList<int>(30, Qt::Key_Up) << Qt::KeyboardModifiers()
                                  << QString();
        // The caret cannot move further, but the page was scrolled away from it.
        QTest::newRow("Page Down at the end, scrolled away")
            << true << QList<int>{Qt::Key_PageDown} << Qt::KeyboardModifiers() << QString();
    }
    void caretStaysInSight()
    {
        QFETCH(bool, fromEnd);
        QFETCH(QList<int>, keys);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, typed);

        Harness h;
        // The long post in a 600-point window, so the caret can leave the visible part of the
        // page.
        h.viewModel->setEditorText(longPost);
        QVERIFY(h.show({560, 600}));
        QVERIFY(h.focusEditor());
        auto *area = h.textArea();
        if (fromEnd)
            QTest::keyClick(h.view.get(), Qt::Key_End, Qt::ControlModifier);
        auto *page = h.page();
        QVERIFY(page);
        // The wheel takes the page back to the top, away from the caret at the end.
        if (fromEnd)
            turnWheel(*h.view, area, -20);
        QTRY_VERIFY(!page->property("moving").toBool());
        // Where the caret was before the keys.
        const int before = area->property("cursorPosition").toInt();
        for (const int key : keys)
            QTest::keyClick(h.view.get(), Qt::Key(key), modifiers);
        for (const QChar c : typed)
            QTest::keyClick(h.view.get(), c.toLatin1());
        // The keys must move the caret, except in the one row where it starts at the end and Page
        // Down cannot move it further.
        const bool atTheEnd = before == area->property("length").toInt();
        QVERIFY(atTheEnd || area->property("cursorPosition").toInt() != before);

        // The page's visible rectangle and the caret rectangle are compared in scene coordinates.
        const QRectF viewport = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
        const auto caret = [&] {
            return area->mapRectToScene(area->property("cursorRectangle").toRectF());
        };
        // Polled because bringing the caret into view may scroll with an animation; on failure the
        // message gives the caret's top and the viewport's edges.
        QTRY_VERIFY2(viewport.contains(caret()),
                     qPrintable(u"caret at %1, viewport %2 to %3"_s.arg(caret().top())
                                    .arg(viewport.top())
                                    .arg(viewport.bottom())));
    }

    // The count line and the styled-letter hint under the text box follow the text; over the
    // limit the post button refuses with the count line's text and sends nothing.
    void countLineAndStyledHint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("hint");

        // "Hello LinkedIn" has 14 characters, well under the limit, so the count line keeps its
        // normal colour.
        QTest::newRow("short") << u"Hello LinkedIn"_s << u"14 / 3,000"_s << false << QString();
        // 2,750 plain letters are under 3,000 but near enough to draw the count in the warning
        // colour.
        QTest::newRow("near the limit")
            << QString(2750, u'a') << u"2,750 / 3,000"_s << true << QString();
        // 1,502 styled letters give 4 over the 3,000 limit, so each styled letter counts as two.
        QTest::newRow("over the limit in styled letters")
            << TextFormatting::bold(QString(1502, u'a'))
            << u"4 characters over LinkedIn's 3,000-character limit"_s << true
            << u"1,502 styled characters: screen readers may spell them out, and search may "
               "miss them."_s;
    }
    void countLineAndStyledHint()
    {
        QFETCH(QString, text);
        QFETCH(QString, count);
        QFETCH(bool, warning);
        QFETCH(QString, hint);
        Harness h;
        // A connected account, so a post that is not over the limit really goes out.
        h.connect();
        h.viewModel->setEditorText(text);
        QVERIFY(h.show());

        auto *countLine = h.item(u"characterCount"_s);
        QCOMPARE(countLine->property("text").toString(), count);
        // Colours are compared as RGBA values against the root's warningColor.
        QCOMPARE(countLine->property("color").value<QColor>().rgba() ==
                     h.root()->property("warningColor").value<QColor>().rgba(),
                 warning);
        auto *hintLine = h.item(u"styledHint"_s);
        // The hint shows only when the row expects one.
        QCOMPARE(hintLine->isVisible(), !hint.isEmpty());
        QCOMPARE(hintLine->property("text").toString(), hint);
        h.screenshot(u"count-"_s +
                     QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));

        // A key press moves the count at once.
        QVERIFY(h.focusEditor());
        QTest::keyClick(h.view.get(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(h.view.get(), '!');
        // After typing '!' at the end, the count line shows PostLength's count of the text plus
        // one.
        QCOMPARE(countLine->property("text").toString(),
                 PostLength::countText(PostLength::count(text) + 1));

        auto *post = h.item(u"postButton"_s);
        QTest::mouseClick(h.view.get(), Qt::LeftButton, {},
                          post->mapToScene({post->width() / 2, post->height() / 2}).toPoint());
        // Whether this click posts depends on the count after the '!': only the over-limit row
        // refuses, repeating the count text in the status line and sending nothing. "Near the
        // limit" reaches 2,751 and posts.
        if (PostLength::isOverLimit(PostLength::count(text) + 1)) {
            QCOMPARE(h.text(u"statusLine"_s), countLine->property("text").toString());
            QCOMPARE(h.server->requests("POST", postPath).size(), 0);
        } else {
            QTRY_COMPARE(h.server->requests("POST", postPath).size(), 1);
        }
    }

    // The "see more" marker sits under the card's line that holds the last character the feed
    // shows, and the switch above the card moves it.
    void seeMoreMarkerFollowsTheFoldAndTheSwitch_data()
    {
        // desktopFold is the expected fold position. At -1 no marker shows, and at 0 the marker
        // must show but its position is not compared.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("desktopFold"); // -1: no marker
        QTest::addColumn<bool>("phoneFoldsEarlier");

        QTest::newRow("a short post") << u"Hello LinkedIn"_s << -1 << false;
        // Three lines fit, so no marker shows.
        QTest::newRow("three short lines") << u"One\nTwo\nThree"_s << -1 << false;
        // The blank line counts as one of the three, so "One\n\nTwo\n" (9 characters) is shown and
        // the fold comes at "Three", position 9.
        QTest::newRow("blank lines count") << u"One\n\nTwo\nThree"_s << 9 << false;
        QTest::newRow("a long first paragraph") << u"word "_s.repeated(120) << 0 << true;
    }
    void seeMoreMarkerFollowsTheFoldAndTheSwitch()
    {
        QFETCH(QString, text);
        QFETCH(int, desktopFold);
        QFETCH(bool, phoneFoldsEarlier);
        Harness h;
        h.viewModel->setEditorText(text);
        QVERIFY(h.show());

        auto *marker = h.item(u"seeMoreMarker"_s);
        auto *previewText = h.item(u"previewText"_s);
        const QFont font = previewText->property("font").value<QFont>();
        // The fold is computed in the feed's font at the desktop width, whatever the card's own
        // width.
        const auto fold =
            SeeMoreFold::foldPosition(text, SeeMoreFold::feedFont(font), SeeMoreFold::desktopWidth);
        QCOMPARE(marker->isVisible(), desktopFold >= 0);
        if (desktopFold < 0)
            return;
        QVERIFY(fold);
        if (desktopFold > 0)
            QCOMPARE(*fold, qsizetype(desktopFold));
        // The bottom of the card line holding the last shown character, which is fold - 1,
        // measured in the card's font and width; the marker's centre must sit on it.
        const auto lineBottom =
            SeeMoreFold::lineBottom(text, font, previewText->width(), *fold - 1);
        QVERIFY(lineBottom);
        QCOMPARE(marker->y() + marker->height() / 2, *lineBottom);
        h.screenshot(u"fold-desktop-"_s +
                     QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));

        const qreal desktopY = marker->y();
        auto *phone = h.item(u"foldPhone"_s);
        QTest::mouseClick(h.view.get(), Qt::LeftButton, {},
                          phone->mapToScene({phone->width() / 2, phone->height() / 2}).toPoint());
        // The two switch options are exclusive: choosing the phone clears the desktop option.
        QVERIFY(phone->property("checked").toBool());
        QVERIFY(!h.item(u"foldDesktop"_s)->property("checked").toBool());
        QVERIFY(marker->isVisible());
        // Only the long paragraph folds higher on the phone; for the other rows the marker stays
        // where it was.
        if (phoneFoldsEarlier)
            QVERIFY2(marker->y() < desktopY,
                     qPrintable(u"%1 vs %2"_s.arg(marker->y()).arg(desktopY)));
        else
            QCOMPARE(marker->y(), desktopY);
        h.screenshot(u"fold-phone-"_s +
                     QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    // The fold's dashed line starts at the card's left edge with a whole dash, whatever the
    // card's width: 4 points of ink, 3 clear, and again.
    void foldLineStartsWithAWholeDash()
    {
        Harness h;
        h.viewModel->setEditorText(u"word "_s.repeated(120));
        // show() rebuilds the view at each width, so the dash pattern is checked afresh at 560,
        // 562 and 565.
        for (const int width : {560, 562, 565}) {
            QVERIFY(h.show({width, 980}));
            auto *line = h.item(u"foldLine"_s);
            QVERIFY(line && line->isVisible());
            QTRY_COMPARE(line->property("status").toInt(), 1); // Image.Ready
            const QImage shot = h.view->grabWindow();
            // The line's start is scaled to device pixels, so sampling matches the grabbed image
            // on high-density screens.
            const QPointF start = line->mapToScene({0, 0}) * shot.devicePixelRatio();
            QString dashes;
            // Fourteen samples one point apart along the line; a grey value under 200 counts as
            // ink. Two 4-point dashes, each with its 3-point gap, make the expected 14 characters.
            for (int x = 0; x < 14; ++x) {
                const QPoint at(qRound(start.x() + x * shot.devicePixelRatio()), qRound(start.y()));
                dashes += qGray(shot.pixel(at)) < 200 ? u'-' : u' ';
            }
            QCOMPARE(dashes, u"----   ----   "_s);
        }
    }

    // The card shows each paragraph in a Text of its own, so that a key press lays out only
    // its paragraph; text after text, the card looks exactly as one Text given the whole
    // text: the same lines, at the same places, in the same pixels.
    void previewLooksLikeOneTextOfTheWholePost_data()
    {
        QTest::addColumn<QStringList>("texts");

        // The long paragraph is edited by inserting a line break at position 40, then put back as
        // it was.
        const QString post = u"Three years ago I shipped my first product to 12 customers. Most "
                             "of what I believed about pricing turned out to be wrong!"_s;
        const QString styled = TextFormatting::bold(post);
        QTest::newRow("one line typed") << QStringList{u"H"_s, u"Hi"_s, u"Hi there"_s};
        QTest::newRow("blank lines, a trailing break, paragraphs joined")
            << QStringList{u"One\n\nTwo\n"_s, u"One\n\n\nTwo\n\n"_s, u"One\nTwo"_s};
        QTest::newRow("a long paragraph, edited in the middle")
            << QStringList{post, post.left(40) + u"x\ny"_s + post.mid(40), post};
        QTest::newRow("styled letters typed and deleted") << QStringList{
            styled + u"\n\n"_s + post, styled + TextFormatting::bold(u"a"_s), styled.chopped(2)};
        QTest::newRow("emoji, marks, line separators and CR LF") << QStringList{
            u"Go \U0001F680 now\r\nthen"_s, u"Go \U0001F680\U0001F680 n\u0336ow\u2028then\r\n"_s};
        QTest::newRow("white space at both ends") << QStringList{u"  Hello  "_s, u"\n Hello\t"_s};
        // 24 lines, with a blank line before every fifth one (i = 4, 9, 14, 19). Each line holds
        // "Line i, " and the first 20 UTF-16 units of the styled post.
        QString lines;
        for (int i = 0; i < 24; ++i)
            lines += (i % 5 == 4 ? u"\n"_s : QString()) + u"Line %1, "_s.arg(i) + styled.left(20) +
                     u"\n"_s;
        QTest::newRow("many lines in many Texts, blank ones among them") << QStringList{
            lines, lines.left(100) + u"\n\nx"_s + lines.mid(100), lines.left(300) + lines.mid(302)};
    }
    void previewLooksLikeOneTextOfTheWholePost()
    {
        QFETCH(QStringList, texts);
        Harness h;
        // The first text opens the screen; the loop then sets it again along with the later ones.
        h.viewModel->setEditorText(texts.first());
        QVERIFY(h.show());
        auto *preview = h.item(u"previewText"_s);
        auto *paragraphs = h.item(u"previewParagraphs"_s);
        // The fold's marker moves after a pause in typing; it is no part of this comparison.
        h.item(u"seeMoreMarker"_s)->setVisible(false);

        // A hidden reference Text with the plain-text format, wrapping, font and colour the
        // comparison assumes the card's paragraph Texts use.
        QQmlComponent component(h.view->engine());
        component.setData("import QtQuick\nimport Quillet.Shared\n"
                          "Text { textFormat: Text.PlainText; wrapMode: Text.Wrap; "
                          "font: AppStyle.body; color: AppStyle.ink; visible: false }",
                          QUrl(u"qrc:/OneText.qml"_s));
        // Parented to the card and given its width, so it lays out and draws at the same place and
        // is captured in the same grab.
        std::unique_ptr<QQuickItem> whole(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(whole, qPrintable(component.errorString()));
        whole->setParentItem(preview);
        whole->setWidth(preview->width());

        for (const QString &text : texts) {
            h.viewModel->setEditorText(text);
            // The reference always holds the same text as the card.
            whole->setProperty("text", text);
            QCOMPARE(preview->property("text").toString(), text);
            // The card reports the same line count as one Text laid out over the whole text.
            QCOMPARE(preview->property("lineCount").toInt(), whole->property("lineCount").toInt());
            // The column places its paragraphs when the window polishes its items.
            QTRY_COMPARE(preview->implicitHeight(), whole->implicitHeight());
            // A long text is shown by several Texts (and the column's repeater).
            if (text.count(u'\n') > 20)
                QVERIFY(paragraphs->childItems().size() > 3);
            // The card is grabbed with its paragraphs, then with only the reference showing, then
            // put back. The two images must match pixel for pixel.
            const QImage split = grab(preview);
            paragraphs->setVisible(false);
            whole->setVisible(true);
            const QImage one = grab(preview);
            paragraphs->setVisible(true);
            whole->setVisible(false);
            QVERIFY(!split.isNull());
            QCOMPARE(split, one);
        }
    }

    void typingFollowsInThePreviewAndRecordsTheFirstEditOnce()
    {
        Harness h;
        h.viewModel->setEditorText({});
        QVERIFY(h.show());
        QVERIFY(h.focusEditor());

        // The first key press alone must already show in the preview and enable the clear button.
        QTest::keyClick(h.view.get(), 'H');
        QCOMPARE(h.text(u"previewText"_s), u"H"_s);
        QVERIFY(h.item(u"clearButton"_s)->isEnabled());
        // A string_view literal leaves out the terminating null, so exactly the seven characters
        // of "i there" are sent.
        for (const char key : "i there"sv)
            QTest::keyClick(h.view.get(), key);
        QCOMPARE(h.text(u"previewText"_s), u"Hi there"_s);
        QCOMPARE(h.store->editorText(), u"Hi there"_s);
        // Eight key presses, but the first-edit event is recorded only once.
        QCOMPARE(h.events.count(AppTelemetryEvent::editorStarted), 1);

        // The clear button empties the editor (a new post has no draft to save first).
        auto *clear = h.item(u"clearButton"_s);
        QTest::mouseClick(h.view.get(), Qt::LeftButton, {},
                          clear->mapToScene({clear->width() / 2, clear->height() / 2}).toPoint());
        QCOMPARE(h.store->editorText(), QString());
        // An empty editor shows the placeholder in the preview, and the clear button turns off
        // again.
        QCOMPARE(h.text(u"previewText"_s), QString(EditorViewModel::previewPlaceholder));
        QVERIFY(!clear->isEnabled());
        // Clearing does not record another first edit.
        QCOMPARE(h.events.count(AppTelemetryEvent::editorStarted), 1);
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because this file declares Q_OBJECT classes.
QTEST_MAIN(TestEditorView)
#include "tst_editorview.moc"
