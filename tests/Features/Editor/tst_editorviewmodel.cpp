// The editor view model against real stores (drafts on a user-defaults file, the session on
// an in-memory keychain), a scripted sign-in, and the post and AI services talking to a
// loopback test server.

#include "AccountAuthServicing.h"
#include "DraftStore.h"
#include "EditorStores.h"
#include "EditorViewModel.h"
#include "LinkedInAuthError.h"
#include "LinkedInPostService.h"
#include "NaturalizeService.h"
#include "ScriptedSignIn.h"
#include "TestServer.h"
#include "TextFormatting.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Drives EditorViewModel end to end. Each test builds a Harness that wires a DraftStore, the
// session, a ScriptedSignIn, and post and rewrite services aimed at one TestServer, then calls the
// view model and checks the store, the server's recorded requests and the telemetry events it
// emitted. Publishing and rewriting finish asynchronously, so tests wait on isPosting or
// isNaturalizing with the QTRY macros, and use delayed server answers to change the store while a
// request is outstanding. The two plugin imports make the QML modules available to the last test,
// which loads the real screen over the view model.
Q_IMPORT_QML_PLUGIN(Quillet_SharedPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_EditorPlugin)

using namespace Qt::StringLiterals;

namespace {

// Builds the same token on every call, including a fixed connection time, so a fresh call can be
// compared for equality with what the session or the view model holds.
LinkedInToken token()
{
    LinkedInToken token;
    token.accessToken = u"access-1"_s;
    token.profile.memberID = u"member-1"_s;
    token.profile.name = u"Ada Example"_s;
    token.profile.pictureURL = u"https://media.example/ada.jpg"_s;
    token.connectedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    return token;
}

// Server answers and request lookups are keyed by path, so they must use the service's own post
// path; chatPath is also the path the rewrite service is built with in Harness.
const QString postPath = QString(LinkedInPostService::postPath);
const QString chatPath = u"/chat"_s;

// Pastes content raw into a JSON string of a chat-completion answer, so callers pass it already
// escaped: "\\n" in a caller becomes a JSON newline escape.
QByteArray chatAnswer(const QByteArray &content)
{
    return R"({"choices":[{"index":0,"message":{"role":"assistant","content":")" + content +
           R"("}}]})";
}

// Besides the inherited members, the declaration order matters: the server is built before the
// services that take its URL, and the view model, declared last, is destroyed first, before the
// store and services it references.
struct Harness : EditorStores {
    Harness()
    {
        // The store gets a fixed clock, so saved drafts carry predictable times, and a second
        // callback that always returns 0.0.
        store = std::make_unique<DraftStore>(
            repository, nullptr, AppTelemetry::Function{},
            [] { return QDateTime(QDate(2026, 1, 2), QTime(12, 0), Qt::UTC); }, [] { return 0.0; });
        // The telemetry callback records each event in order and fails the running test if any
        // event carries parameters; tests then compare the whole sequence.
        viewModel = std::make_unique<EditorViewModel>(
            *store, session, signIn, postService, naturalizeService, aiSettings,
            [this](AppTelemetryEvent event, const QMap<QString, QString> &parameters) {
                QVERIFY(parameters.isEmpty());
                events << event;
            });
    }

    // Installs the token directly, skipping sign-in, so a publish goes straight to the server and
    // signIn.signInCount stays zero.
    void connect() { session.setToken(token()); }

    // With no answer set, a sign-in through it ends as cancelled, as
    // cancelledSignInFailsThePublish shows.
    ScriptedSignIn signIn;
    TestServer server;
    LinkedInPostService postService{server.url()};
    NaturalizeService naturalizeService{server.url(chatPath)};
    std::unique_ptr<DraftStore> store;
    QList<AppTelemetryEvent> events;
    std::unique_ptr<EditorViewModel> viewModel;
};

using Events = QList<AppTelemetryEvent>;

} // namespace

class TestEditorViewModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Whitespace of any kind, including tabs and CR/LF, counts as no text and shows the
    // placeholder, while real text is previewed exactly as typed, leading spaces and trailing
    // newline included.
    void derivedValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<QString>("preview");

        const QString placeholder(EditorViewModel::previewPlaceholder);
        QTest::newRow("empty") << QString() << false << placeholder;
        QTest::newRow("spaces only") << u"   "_s << false << placeholder;
        QTest::newRow("line breaks and tabs") << u"\n\t \r\n"_s << false << placeholder;
        QTest::newRow("leading spaces kept") << u"  Hello\n"_s << true << u"  Hello\n"_s;
    }
    void derivedValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, hasText);
        QFETCH(QString, preview);
        Harness h;
        // Setting the text on the view model writes through to the store, which both comparisons
        // below confirm.
        h.viewModel->setEditorText(text);
        QCOMPARE(h.store->editorText(), text);
        QCOMPARE(h.viewModel->editorText(), text);
        QCOMPARE(h.viewModel->hasEditorText(), hasText);
        QCOMPARE(h.viewModel->previewText(), preview);
    }

    // The count line and the screen-reader hint follow the text as sent: trimmed, in UTF-16
    // units.
    void lengthAndStyledHint_data()
    {
        // Rows sit on the boundaries: 2,699 units is plain, 2,700 turns on the warning, and 3,000
        // after trimming is near but not over the limit.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("near");
        QTest::addColumn<bool>("over");
        QTest::addColumn<QString>("hint");

        const QString noHint;
        // With no styled characters the hint is an empty string, not a zero count.
        QTest::newRow("empty") << QString() << u"0 / 3,000"_s << false << false << noHint;
        QTest::newRow("below the warning")
            << QString(2699, u'a') << u"2,699 / 3,000"_s << false << false << noHint;
        QTest::newRow("warning") << QString(2700, u'a') << u"2,700 / 3,000"_s << true << false
                                 << noHint;
        QTest::newRow("the limit with white space around")
            << u"\n  "_s + QString(3000, u'a') + u"  \n"_s << u"3,000 / 3,000"_s << true << false
            << noHint;
        // 1,501 bold letters are 3,002 code units.
        QTest::newRow("bold letters over the limit")
            << TextFormatting::bold(QString(1501, u'b'))
            << u"2 characters over LinkedIn's 3,000-character limit"_s << true << true
            << u"1,501 styled characters: screen readers may spell them out, and search may "
               "miss them."_s;
        // "Say " is 4 units and five bold letters are 2 units each, 10 in all, giving 14; the hint
        // counts the 5 letters, not their 10 units.
        QTest::newRow("a styled word")
            << u"Say "_s + TextFormatting::bold(u"hello"_s) << u"14 / 3,000"_s << false << false
            << u"5 styled characters: screen readers may spell them out, and search may miss "
               "them."_s;
    }
    void lengthAndStyledHint()
    {
        QFETCH(QString, text);
        QFETCH(QString, count);
        QFETCH(bool, near);
        QFETCH(bool, over);
        QFETCH(QString, hint);
        Harness h;
        QSignalSpy changed(h.viewModel.get(), &EditorViewModel::editorTextChanged);
        h.viewModel->setEditorText(text);
        QCOMPARE(changed.count(), 1); // the new post's opening text is replaced by every row
        QCOMPARE(h.viewModel->characterCountText(), count);
        QCOMPARE(h.viewModel->isNearLengthLimit(), near);
        QCOMPARE(h.viewModel->isOverLengthLimit(), over);
        QCOMPARE(h.viewModel->styledCharactersHint(), hint);
    }

    // Each change of the stores notifies the properties that show it and no others: a key
    // press re-evaluates the bindings on the text, not the profile's or the status line's.
    void profileFollowsTheSessionAndChangesAreForwarded()
    {
        Harness h;
        // QSignalSpy is a QObject and cannot be copied, so each spy is held by shared_ptr to live
        // in a QList.
        const auto spy = [&h](auto signal) {
            return std::make_shared<QSignalSpy>(h.viewModel.get(), signal);
        };
        const QList<std::pair<const char *, std::shared_ptr<QSignalSpy>>> spies{
            {"text", spy(&EditorViewModel::editorTextChanged)},
            {"sync", spy(&EditorViewModel::syncStatusMessageChanged)},
            {"status", spy(&EditorViewModel::statusMessageChanged)},
            {"set aside", spy(&EditorViewModel::canUndoSetAsideChanged)},
            {"profile", spy(&EditorViewModel::profileChanged)},
        };
        // Which signals fired since the last look, by name.
        const auto fired = [&spies] {
            // Clearing every spy after reading it makes each call report only what fired since the
            // previous call.
            QStringList names;
            for (const auto &[name, spy] : spies) {
                if (!spy->isEmpty())
                    names << QString::fromLatin1(name);
                spy->clear();
            }
            return names;
        };
        QVERIFY(!h.viewModel->profile());
        QVERIFY(!h.viewModel->hasProfile());

        // Connecting the session must fire only the profile signal, not the text or status ones.
        h.connect();
        QCOMPARE(fired(), QStringList{u"profile"_s});
        QCOMPARE(h.viewModel->profile(), token().profile);
        QCOMPARE(h.viewModel->profileName(), u"Ada Example"_s);
        QCOMPARE(h.viewModel->profilePictureURL(), u"https://media.example/ada.jpg"_s);

        // Two edits in a row each fire the text signal, and a status change fires only the status
        // signal.
        h.store->setEditorText(u"Typed"_s);
        QCOMPARE(fired(), QStringList{u"text"_s});
        h.store->setEditorText(u"Typed!"_s);
        QCOMPARE(fired(), QStringList{u"text"_s});
        h.store->setStatusMessage(u"Something"_s);
        QCOMPARE(fired(), QStringList{u"status"_s});
        QCOMPARE(h.viewModel->statusMessage(), u"Something"_s);

        // save() stores the current text as a draft and keeps editing it; clearEditor() leaves
        // that draft and empties the editor.
        h.viewModel->save();
        QCOMPARE(h.store->draftCount(), 1);
        QVERIFY(h.store->isEditingDraft());
        h.viewModel->clearEditor();
        QVERIFY(!h.store->isEditingDraft());
        QVERIFY(h.viewModel->editorText().isEmpty());
    }

    // With no token, publish asks signIn first; the scripted sign-in cancels, so isPosting goes on
    // and off, two changes, the cancelled text is shown, nothing reaches the server and the text
    // stays.
    void cancelledSignInFailsThePublish()
    {
        Harness h;
        h.store->setEditorText(u"Hello LinkedIn"_s);
        QSignalSpy posting(h.viewModel.get(), &EditorViewModel::isPostingChanged);
        QSignalSpy succeeded(h.viewModel.get(), &EditorViewModel::postSucceeded);

        h.viewModel->publish();

        QTRY_VERIFY(!h.viewModel->isPosting());
        QCOMPARE(posting.count(), 2);
        QCOMPARE(h.signIn.signInCount, 1);
        QCOMPARE(h.viewModel->statusMessage(), QString(LinkedInAuthErrorText::cancelled));
        QCOMPARE(h.events,
                 (Events{AppTelemetryEvent::postStarted, AppTelemetryEvent::linkedInConnectStarted,
                         AppTelemetryEvent::postFailed}));
        QVERIFY(!h.session.isConnected());
        QCOMPARE(h.server.requestCount(), 0);
        QCOMPARE(succeeded.count(), 0);
        QCOMPARE(h.store->editorText(), u"Hello LinkedIn"_s);
    }

    // A post that is too long is refused before an account is connected for it.
    void tooLongPostIsRefusedBeforeSigningIn()
    {
        Harness h;
        h.signIn.answer = token();
        // 1,500 bold letters are 3,000 units and the "!" makes 3,001, one over; the refusal comes
        // before sign-in although an answer is ready, and isPosting never changes.
        h.store->setEditorText(TextFormatting::bold(QString(1500, u'x')) + u"!"_s);
        QSignalSpy posting(h.viewModel.get(), &EditorViewModel::isPostingChanged);

        h.viewModel->publish();

        QCOMPARE(h.viewModel->statusMessage(),
                 u"1 character over LinkedIn's 3,000-character limit"_s);
        QCOMPARE(h.signIn.signInCount, 0);
        QVERIFY(!h.session.isConnected());
        QVERIFY(!h.viewModel->isPosting());
        QCOMPARE(posting.count(), 0);
        QCOMPARE(h.events, (Events{AppTelemetryEvent::postStarted, AppTelemetryEvent::postFailed}));
        QCOMPARE(h.server.requestCount(), 0);
    }

    void signInThenPublish()
    {
        Harness h;
        // The scripted answer ends up in the session, and its access token travels in the request
        // body along with the text.
        h.signIn.answer = token();
        h.server.setAnswer("POST", postPath, TestServer::json(200, R"({"ok":true})"));
        h.store->setEditorText(u"  Hello LinkedIn  "_s);

        h.viewModel->publish();

        QTRY_VERIFY(!h.viewModel->isPosting());
        QCOMPARE(h.session.token(), token());
        QCOMPARE(h.viewModel->statusMessage(), QString(EditorViewModel::postedMessage));
        QCOMPARE(h.events,
                 (Events{AppTelemetryEvent::postStarted, AppTelemetryEvent::linkedInConnectStarted,
                         AppTelemetryEvent::linkedInConnected, AppTelemetryEvent::postSucceeded}));
        const auto posts = h.server.requests("POST", postPath);
        QCOMPARE(posts.size(), 1);
        QVERIFY(posts.first().body.contains("Hello LinkedIn"));
        QVERIFY(posts.first().body.contains("access-1"));
    }

    void failedPublishKeepsTextAndDrafts_data()
    {
        // Blank and over-length rows are refused locally, so the server is never asked; only the
        // server row reaches the 502 answer.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("message");

        QTest::newRow("blank post") << u" \n "_s << false << u"Post is empty."_s;
        QTest::newRow("server refuses") << u"Hello"_s << true << u"LinkedIn rejected the post."_s;
        QTest::newRow("over the length limit")
            << QString(3001, u'a') << false
            << u"1 character over LinkedIn's 3,000-character limit"_s;
    }
    void failedPublishKeepsTextAndDrafts()
    {
        QFETCH(QString, text);
        QFETCH(bool, answered);
        QFETCH(QString, message);
        Harness h;
        // Connected first, so no row goes through sign-in; the failing answer is registered for
        // every row but used only where the text passes the local checks.
        h.connect();
        h.server.setAnswer("POST", postPath,
                           TestServer::json(502, R"({"error":"LinkedIn rejected the post."})"));
        h.store->setEditorText(text);
        // Saving a draft first lets the test check that a failed publish leaves the draft list as
        // it was.
        h.store->saveCurrentDraft();
        const auto drafts = h.store->drafts();
        QSignalSpy succeeded(h.viewModel.get(), &EditorViewModel::postSucceeded);

        h.viewModel->publish();

        QTRY_VERIFY(!h.viewModel->isPosting());
        QCOMPARE(h.viewModel->statusMessage(), message);
        QCOMPARE(h.events, (Events{AppTelemetryEvent::postStarted, AppTelemetryEvent::postFailed}));
        QCOMPARE(h.signIn.signInCount, 0);
        QCOMPARE(h.server.requestCount(), answered ? 1 : 0);
        QCOMPARE(h.store->editorText(), text);
        QCOMPARE(h.store->drafts(), drafts);
        QCOMPARE(succeeded.count(), 0);
    }

    void publishingAnOpenedDraftRemovesIt()
    {
        Harness h;
        h.connect();
        h.server.setAnswer("POST", postPath, TestServer::json(200, "{}"));
        h.store->setEditorText(u"Keep me"_s);
        h.store->saveCurrentDraft();
        // Starting a new post makes the next save create a second draft instead of overwriting the
        // first.
        h.store->startNewPost();
        h.store->setEditorText(u"Post me"_s);
        h.store->saveCurrentDraft();
        QCOMPARE(h.store->draftCount(), 2);
        QSignalSpy succeeded(h.viewModel.get(), &EditorViewModel::postSucceeded);

        h.viewModel->publish();
        // The request is asynchronous, so publish returns with isPosting still true.
        QVERIFY(h.viewModel->isPosting());

        QTRY_COMPARE(succeeded.count(), 1);
        QVERIFY(!h.viewModel->isPosting());
        QCOMPARE(h.viewModel->statusMessage(), QString(EditorViewModel::postedMessage));
        // Only the published draft is removed; the other one stays with its text.
        QCOMPARE(h.store->draftCount(), 1);
        QCOMPARE(h.store->drafts().first().body, u"Keep me"_s);
        QCOMPARE(h.events,
                 (Events{AppTelemetryEvent::postStarted, AppTelemetryEvent::postSucceeded}));
    }

    void draftOpenedDuringThePublishIsKept()
    {
        Harness h;
        h.connect();
        // The 200 ms delay leaves time to open another draft while the post is in flight.
        h.server.setAnswer("POST", postPath,
                           TestServer::json(200, "{}").after(std::chrono::milliseconds(200)));
        h.store->setEditorText(u"Other"_s);
        h.store->saveCurrentDraft();
        const Draft other = h.store->drafts().first();
        h.store->startNewPost();
        h.store->setEditorText(u"Post me"_s);
        h.store->saveCurrentDraft();

        h.viewModel->publish();
        // Waiting for the request makes sure the draft switch happens after the post was sent and
        // before it was answered.
        QVERIFY(h.server.waitForRequests(1));
        h.store->openDraft(other);

        QTRY_VERIFY(!h.viewModel->isPosting());
        QCOMPARE(h.viewModel->statusMessage(), QString(EditorViewModel::postedMessage));
        // With another draft open when the answer arrives, neither draft is removed and the opened
        // draft's text is left alone.
        QCOMPARE(h.store->draftCount(), 2);
        QCOMPARE(h.store->editorText(), u"Other"_s);
    }

    void naturalizingWithoutAKey()
    {
        Harness h;
        h.store->setEditorText(u"my draft"_s);
        QStringList messages;
        // The view model is the context object, so this connection ends with it; collecting every
        // message catches the progress text, which a final check would miss.
        QObject::connect(h.store.get(), &DraftStore::statusMessageChanged, h.viewModel.get(),
                         [&] { messages << h.store->statusMessage(); });
        QSignalSpy naturalizing(h.viewModel.get(), &EditorViewModel::isNaturalizingChanged);

        h.viewModel->naturalizeEnglish();

        QTRY_COMPARE(naturalizing.count(), 2);
        QVERIFY(!h.viewModel->isNaturalizing());
        // Without an API key the rewrite still shows its progress text before the settings hint,
        // toggles isNaturalizing twice, sends nothing and records no telemetry.
        QCOMPARE(messages, (QStringList{u"Naturalizing English..."_s,
                                        u"Add your AI API key in Settings first."_s}));
        QCOMPARE(h.store->editorText(), u"my draft"_s);
        QCOMPARE(h.server.requestCount(), 0);
        QVERIFY(h.events.isEmpty());
    }

    void naturalizingReplacesTheText()
    {
        Harness h;
        h.aiSettings.setApiKey(u"key-1"_s);
        // The answer carries a leading space and a trailing escaped newline, which must not reach
        // the editor.
        h.server.setAnswer("POST", chatPath, TestServer::json(200, chatAnswer("  Better post\\n")));
        h.store->setEditorText(u"my  draft "_s);

        h.viewModel->naturalizeEnglish();

        QTRY_VERIFY(!h.viewModel->isNaturalizing());
        QCOMPARE(h.store->editorText(), u"Better post"_s);
        QCOMPARE(h.viewModel->statusMessage(), u"Naturalized English."_s);
        // The request carries the text as typed, double space and trailing space included, while
        // the answer replaces it trimmed.
        QVERIFY(h.server.requests("POST", chatPath).first().body.contains("my  draft "));
    }

    void failedRewriteKeepsTheText()
    {
        Harness h;
        h.aiSettings.setApiKey(u"key-1"_s);
        // The error message inside the 429 body is what the status line shows.
        h.server.setAnswer("POST", chatPath,
                           TestServer::json(429, R"({"error":{"message":"Quota exceeded"}})"));
        h.store->setEditorText(u"my draft"_s);

        h.viewModel->naturalizeEnglish();

        QTRY_VERIFY(!h.viewModel->isNaturalizing());
        QCOMPARE(h.viewModel->statusMessage(), u"Quota exceeded"_s);
        QCOMPARE(h.store->editorText(), u"my draft"_s);
    }

    void textChangedDuringTheRewriteIsKept()
    {
        Harness h;
        h.aiSettings.setApiKey(u"key-1"_s);
        // Delayed so an edit can land while the rewrite is outstanding.
        h.server.setAnswer(
            "POST", chatPath,
            TestServer::json(200, chatAnswer("Rewritten")).after(std::chrono::milliseconds(200)));
        h.store->setEditorText(u"first words"_s);

        h.viewModel->naturalizeEnglish();
        QVERIFY(h.server.waitForRequests(1));
        // Because the text changed after the rewrite was sent, its answer is dropped and the newer
        // text kept.
        h.viewModel->setEditorText(u"first words, and more typed meanwhile"_s);

        QTRY_VERIFY(!h.viewModel->isNaturalizing());
        QCOMPARE(h.store->editorText(), u"first words, and more typed meanwhile"_s);
        QCOMPARE(h.viewModel->statusMessage(), QString(EditorViewModel::rewriteDiscardedMessage));
    }

    void viewModelDestroyedWhileWaiting()
    {
        Harness h;
        h.connect();
        h.aiSettings.setApiKey(u"key-1"_s);
        h.server.setAnswer("POST", postPath,
                           TestServer::json(200, "{}").after(std::chrono::milliseconds(100)));
        h.server.setAnswer(
            "POST", chatPath,
            TestServer::json(200, chatAnswer("X")).after(std::chrono::milliseconds(100)));
        h.store->setEditorText(u"Text"_s);
        h.viewModel->publish();
        h.viewModel->naturalizeEnglish();
        // Both a post and a rewrite are outstanding when the view model is destroyed.
        QVERIFY(h.server.waitForRequests(2));
        h.viewModel.reset();

        // A second rewrite, answered after the two above: by its end they have arrived, to no
        // one, and changed nothing in the store.
        h.server.enqueue(
            "POST", chatPath,
            TestServer::json(200, chatAnswer("Y")).after(std::chrono::milliseconds(250)));
        // A second view model over the same stores, with no telemetry callback; only its answer
        // may change the text.
        EditorViewModel second(*h.store, h.session, h.signIn, h.postService, h.naturalizeService,
                               h.aiSettings, AppTelemetry::Function{});
        second.naturalizeEnglish();
        QTRY_VERIFY(!second.isNaturalizing());
        QCOMPARE(h.store->editorText(), u"Y"_s);
        QCOMPARE(h.store->statusMessage(), u"Naturalized English."_s);
        // No draft was saved, and the late post answer must not add or remove any.
        QCOMPARE(h.store->draftCount(), 0);
    }

    // The screen renders offscreen over the view model and follows its state.
    void screenFollowsTheViewModel()
    {
        Harness h;
        QQuickView view;
        // The QML modules come from resources, so the engine must search qrc:/ for imports.
        view.engine()->addImportPath(u"qrc:/"_s);
        // Set before setSource so viewModel is present when the root is created and its bindings
        // first evaluate.
        view.setInitialProperties({{u"viewModel"_s, QVariant::fromValue(h.viewModel.get())}});
        view.setSource(QUrl(u"qrc:/Quillet/Editor/UI/EditorView.qml"_s));
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().value(0).toString()));
        auto *root = view.rootObject();
        QVERIFY(root);
        // Items are found by objectName under the root.
        const auto item = [root](const char *name) {
            return root->findChild<QQuickItem *>(QString::fromLatin1(name));
        };
        // showDrafts is declared in QML, so there is no C++ member pointer and the string-based
        // SIGNAL form is needed.
        QSignalSpy showDrafts(root, SIGNAL(showDrafts()));

        // Blank text shows the placeholder and disables clear and rewrite, but posting stays
        // enabled, since publish reports an empty post itself; with no message the status line is
        // hidden.
        h.viewModel->setEditorText(u"   "_s);
        QCOMPARE(item("previewText")->property("text").toString(),
                 QString(EditorViewModel::previewPlaceholder));
        QVERIFY(!item("clearButton")->isEnabled());
        QVERIFY(!item("naturalizeButton")->isEnabled());
        QVERIFY(item("postButton")->isEnabled());
        QVERIFY(!item("statusLine")->isVisible());

        h.viewModel->setEditorText(u"  Hello"_s);
        QCOMPARE(item("previewText")->property("text").toString(), u"  Hello"_s);
        QVERIFY(item("clearButton")->isEnabled());
        QVERIFY(item("naturalizeButton")->isEnabled());
        QCOMPARE(item("editor")->property("text").toString(), u"  Hello"_s);

        h.store->setStatusMessage(u"Draft saved"_s);
        QCOMPARE(item("statusLine")->property("text").toString(), u"Draft saved"_s);

        // Emitting clicked on the back button must make the screen emit showDrafts once.
        QVERIFY(QMetaObject::invokeMethod(item("backButton"), "clicked"));
        QCOMPARE(showDrafts.count(), 1);
    }
};

// QTEST_MAIN supplies the application object the QQuickView needs, and the moc include is needed
// because the test class with Q_OBJECT lives in this .cpp file.
QTEST_MAIN(TestEditorViewModel)
#include "tst_editorviewmodel.moc"
