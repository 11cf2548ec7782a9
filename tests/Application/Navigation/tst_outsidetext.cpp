// Text that comes from outside the program (a profile from the server, a server's error text,
// a draft from another machine) is shown as plain text on every screen: markup in it neither
// formats nor fetches. Each screen is loaded over its real view model with a string holding
// an image tag that points at a loopback server, which must see no request.

#include "AccountViewModel.h"
#include "DraftStore.h"
#include "DraftsViewModel.h"
#include "EditorStores.h"
#include "EditorViewModel.h"
#include "FeedbackService.h"
#include "FeedbackViewModel.h"
#include "LinkedInPostService.h"
#include "NaturalizeService.h"
#include "ScreenView.h"
#include "ScriptedSignIn.h"
#include "TestServer.h"
#include "VisibleItems.h"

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
         QTest::qWaitFor([&s] { return !s.feedback.isSending(); });
         return &s.feedback;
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

} // namespace

class TestOutsideText : public QObject {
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
};

QTEST_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
