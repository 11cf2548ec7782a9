// What holds for every screen, each loaded over its real view model:
// - Text that comes from outside the program (a profile from the server, a server's error
//   text, a draft from another machine) is shown as plain text: markup in it neither formats
//   nor fetches. A string holding an image tag that points at a loopback server must reach
//   that server with no request.
// - The keyboard alone reaches every control: Tab walks through them all and comes round
//   again, each one named for assistive technology and showing that it has the focus.

#include "AccountViewModel.h"
#include "DraftStore.h"
#include "DraftsViewModel.h"
#include "EditorStores.h"
#include "EditorViewModel.h"
#include "FeedbackService.h"
#include "FeedbackViewModel.h"
#include "InsightCatalog.h"
#include "InsightsViewModel.h"
#include "LinkedInPostService.h"
#include "NaturalizeService.h"
#include "ScreenView.h"
#include "ScriptedSignIn.h"
#include "TestServer.h"
#include "VisibleItems.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(Quillet_SharedPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_DraftsPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_FeedbackPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_InsightsPlugin)

using namespace Qt::StringLiterals;

namespace {

const QString trackerPath = u"/tracker.png"_s;

// Every screen's view model over real stores, signed out, with the services talking to a
// loopback server that records every request.
struct Screens : EditorStores {
    Screens()
    {
        store = std::make_unique<DraftStore>(
            repository, nullptr, AppTelemetry::Function{},
            [] { return QDateTime(QDate(2026, 1, 2), QTime(12, 0), Qt::UTC); }, [] { return 0.0; });
        editor =
            std::make_unique<EditorViewModel>(*store, session, auth, postService, naturalizeService,
                                              aiSettings, AppTelemetry::Function{});
        account = std::make_unique<AccountViewModel>(auth, session, *store, aiSettings,
                                                     AppTelemetry::Function{});
        drafts = std::make_unique<DraftsViewModel>(*store);
        insights = std::make_unique<InsightsViewModel>(
            InsightCatalog::builtIn(), [](const QUrl &) { return true; }, AppTelemetry::Function{});
    }

    // An account whose profile says `name` and `headline`.
    void connect(const QString &name, const QString &headline)
    {
        LinkedInToken token;
        token.accessToken = u"access-1"_s;
        token.profile.memberID = u"member-1"_s;
        token.profile.name = name;
        token.profile.headline = headline;
        token.connectedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
        session.setToken(token);
    }

    TestServer server;
    ScriptedSignIn auth;
    LinkedInPostService postService{server.url()};
    NaturalizeService naturalizeService{server.url(u"/chat"_s)};
    FeedbackService feedbackService{server.url()};
    FeedbackViewModel feedback{feedbackService, session, {}, {}};
    std::unique_ptr<DraftStore> store;
    std::unique_ptr<EditorViewModel> editor;
    std::unique_ptr<AccountViewModel> account;
    std::unique_ptr<DraftsViewModel> drafts;
    std::unique_ptr<InsightsViewModel> insights;
};

// Where an outside string reaches a screen: how it gets there, and where it shows.
struct Place {
    const char *screen;                                         // the QML file under qrc:/Quillet/
    std::function<QObject *(Screens &, const QString &)> bring; // returns the view model
    const char *item;                                           // the Text that shows it
};

const Place places[] = {
    {"Editor/UI/EditorView.qml",
     [](Screens &s, const QString &text) {
         s.connect(text, u"Writes"_s);
         return s.editor.get();
     },
     "authorName"},
    {"Editor/UI/EditorView.qml",
     [](Screens &s, const QString &text) {
         s.connect(u"Ada"_s, text);
         return s.editor.get();
     },
     "authorHeadline"},
    // A server's error text after a failed publish lands in the draft store's status line.
    {"Editor/UI/EditorView.qml",
     [](Screens &s, const QString &text) {
         s.store->setStatusMessage(text);
         return s.editor.get();
     },
     "statusLine"},
    {"Account/UI/AccountSettingsView.qml",
     [](Screens &s, const QString &text) {
         s.session.setStatusMessage(text);
         return s.account.get();
     },
     "statusLine"},
    {"Account/UI/AccountDetailView.qml",
     [](Screens &s, const QString &text) {
         s.connect(text, u"Writes"_s);
         return s.account.get();
     },
     "profileName"},
    {"Account/UI/AccountDetailView.qml",
     [](Screens &s, const QString &text) {
         s.connect(u"Ada"_s, text);
         return s.account.get();
     },
     "profileHeadline"},
    {"Account/UI/AccountDetailView.qml",
     [](Screens &s, const QString &text) {
         s.connect(u"Ada"_s, u"Writes"_s);
         s.session.setStatusMessage(text);
         return s.account.get();
     },
     "statusLine"},
    // The feedback server's own words for a refused feedback.
    {"Feedback/UI/FeedbackView.qml",
     [](Screens &s, const QString &text) {
         const QByteArray body =
             QJsonDocument(QJsonObject{{u"error"_s, u"invalid"_s}, {u"errorDescription"_s, text}})
                 .toJson(QJsonDocument::Compact);
         s.server.setAnswer("POST", QString(FeedbackService::feedbackPath),
                            TestServer::json(422, body));
         s.feedback.setMessage(u"Hello"_s);
         s.feedback.sendFeedback();
         // The refusal arrives; without it there is no screen to look at.
         const bool answered = QTest::qWaitFor([&s] { return !s.feedback.isSending(); });
         return answered ? &s.feedback : nullptr;
     },
     "statusLine"},
    // A draft written on another machine.
    {"Drafts/UI/DraftsView.qml",
     [](Screens &s, const QString &text) {
         s.store->setEditorText(text);
         s.store->saveCurrentDraft();
         return s.drafts.get();
     },
     "draftTitle"},
};

// A screen as the keyboard meets it: how it is reached, and controls Tab must come to.
struct KeyboardCase {
    const char *screen;
    std::function<QObject *(Screens &)> bring;
    QStringList reached;
};

const KeyboardCase keyboardCases[] = {
    {"Editor/UI/EditorView.qml",
     [](Screens &s) {
         s.store->setEditorText(u"Hello"_s);
         return s.editor.get();
     },
     {u"Back to drafts"_s, u"Bold"_s, u"Italic"_s, u"Strikethrough"_s, u"Underline"_s, u"Code"_s,
      u"Clear formatting"_s, u"Naturalize English"_s, u"Bulleted list"_s, u"Numbered list"_s,
      u"Post text"_s, u"Clear post text"_s, u"Desktop"_s, u"Phone"_s, u"Save draft"_s,
      u"Post to LinkedIn"_s}},
    {"Drafts/UI/DraftsView.qml",
     [](Screens &s) {
         for (const auto &text : {u"First draft"_s, u"Second draft"_s}) {
             s.store->startNewPost();
             s.store->setEditorText(text);
             s.store->saveCurrentDraft();
         }
         return s.drafts.get();
     },
     {u"Second draft"_s, u"First draft"_s, u"Delete draft"_s}},
    {"Account/UI/AccountSettingsView.qml",
     [](Screens &s) { return s.account.get(); },
     {u"Gemini API key"_s, u"Save AI settings"_s, u"Connect LinkedIn"_s}},
    {"Account/UI/AccountSettingsView.qml",
     [](Screens &s) {
         s.connect(u"Ada"_s, u"Writes"_s);
         return s.account.get();
     },
     {u"Gemini API key"_s, u"Save AI settings"_s, u"Account"_s, u"Log out"_s, u"Community"_s,
      u"Send feedback"_s}},
    {"Account/UI/AccountDetailView.qml",
     [](Screens &s) {
         s.connect(u"Ada"_s, u"Writes"_s);
         return s.account.get();
     },
     {u"Back"_s, u"Delete account"_s}},
    {"Insights/UI/InsightsView.qml", [](Screens &s) { return s.insights.get(); }, {}},
    {"Feedback/UI/FeedbackView.qml",
     [](Screens &s) { return &s.feedback; },
     {u"Close"_s, u"Title"_s, u"Message"_s, u"Attach images"_s, u"Send feedback"_s,
      u"Talk instead"_s, u"Privacy policy"_s}},
};

QString accessibleName(QQuickItem *item)
{
    const auto *accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Whether `item` shows that it has the keyboard focus: a text field shows its caret, any
// other control its focus ring.
bool showsFocus(QQuickItem *item)
{
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        return true;
    const std::function<bool(QQuickItem *)> ring = [&ring](QQuickItem *under) {
        for (auto *child : under->childItems()) {
            if (QByteArray(child->metaObject()->className()).startsWith("FocusRing") &&
                child->isVisible())
                return true;
            if (ring(child))
                return true;
        }
        return false;
    };
    return ring(item);
}

} // namespace

class TestEveryScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void markupIsShownAsItsLetters_data()
    {
        QTest::addColumn<int>("place");
        for (int i = 0; i < int(std::size(places)); ++i)
            QTest::newRow(qPrintable(QString::fromLatin1(places[i].screen).section(u'/', -1) +
                                     u' ' + QString::fromLatin1(places[i].item)))
                << i;
    }
    void markupIsShownAsItsLetters()
    {
        QFETCH(int, place);
        const Place &where = places[place];
        Screens s;
        const QString markup =
            u"<img src=\"%1\"><b>Ada</b>"_s.arg(s.server.url(trackerPath).toString());
        QObject *viewModel = where.bring(s, markup);
        QVERIFY(viewModel);
        const qsizetype requestsBefore = s.server.requestCount();

        QQuickView view;
        loadScreen(view, u"qrc:/Quillet/"_s + QString::fromLatin1(where.screen), viewModel,
                   {520, 700});
        QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().value(0).toString()));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QQuickItem *shown = nullptr;
        QTRY_VERIFY((shown = visibleItem(view.rootObject(), QString::fromLatin1(where.item))));
        QCOMPARE(shown->property("text").toString(), markup);
        // A rich text would have asked for the image by now.
        QTest::qWait(300);
        QCOMPARE(s.server.requests("GET", trackerPath).size(), 0);
        QCOMPARE(s.server.requestCount(), requestsBefore);
        QCOMPARE(shown->property("textFormat").toInt(), int(Qt::PlainText));
    }

    void tabReachesEveryControl_data()
    {
        QTest::addColumn<int>("place");
        for (int i = 0; i < int(std::size(keyboardCases)); ++i)
            QTest::newRow(qPrintable(u"%1 %2"_s.arg(i).arg(
                QString::fromLatin1(keyboardCases[i].screen).section(u'/', -1))))
                << i;
    }
    void tabReachesEveryControl()
    {
        QFETCH(int, place);
        const KeyboardCase &screen = keyboardCases[place];
        Screens s;
        QObject *viewModel = screen.bring(s);
        QQuickView view;
        loadScreen(view, u"qrc:/Quillet/"_s + QString::fromLatin1(screen.screen), viewModel,
                   {560, 1400});
        QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().value(0).toString()));
        view.show();
        view.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&view));

        // Round the whole chain, until the first control comes again.
        QStringList reached;
        QList<QQuickItem *> stops;
        for (int step = 0; step < 60; ++step) {
            QTest::keyClick(&view, Qt::Key_Tab);
            QQuickItem *focused = view.activeFocusItem();
            QVERIFY2(focused, "Tab left nothing focused");
            if (!stops.isEmpty() && focused == stops.constFirst())
                break;
            QVERIFY2(!stops.contains(focused),
                     qPrintable(u"Tab came back to \"%1\" before the round was over"_s.arg(
                         accessibleName(focused))));
            stops << focused;
            const QString name = accessibleName(focused);
            QVERIFY2(!name.isEmpty(), focused->metaObject()->className());
            QVERIFY2(showsFocus(focused), qPrintable(u"no focus mark on \"%1\""_s.arg(name)));
            reached << name;
        }
        QVERIFY2(!stops.isEmpty() && view.activeFocusItem() == stops.constFirst(),
                 qPrintable(u"Tab never came round: "_s + reached.join(u", "_s)));
        for (const QString &name : screen.reached)
            QVERIFY2(reached.contains(name),
                     qPrintable(name + u" not in "_s + reached.join(u", "_s)));
        // Shift+Tab goes back the same way.
        QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(view.activeFocusItem(), stops.constLast());
    }
};

QTEST_MAIN(TestEveryScreen)
#include "tst_everyscreen.moc"
