#include "AppStyle.h"
#include "AuthTokenStore.h"
#include "DraftStore.h"
#include "DraftsViewModel.h"
#include "EditorStores.h"
#include "EditorViewModel.h"
#include "FeedbackService.h"
#include "FeedbackViewModel.h"
#include "InMemoryKeychain.h"
#include "InsightCatalog.h"
#include "InsightsViewModel.h"
#include "LinkedInPostService.h"
#include "LinkedInSessionStore.h"
#include "MainWindowViewModel.h"
#include "NaturalizeService.h"
#include "ScriptedDraftSyncing.h"
#include "ScriptedSignIn.h"
#include "ScrollIndicator.h"
#include "TestServer.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quillet_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_SharedPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_InsightsPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_DraftsPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_FeedbackPlugin)

using namespace Qt::StringLiterals;
using Section = MainWindowViewModel::Section;

namespace {

// The editor's view model over real stores, connected to an account, with the post and AI
// services talking to a loopback server that records every request.
struct EditorFixture : EditorStores {
    EditorFixture()
    {
        store = std::make_unique<DraftStore>(
            repository, &sync, AppTelemetry::Function{},
            [] { return QDateTime(QDate(2026, 1, 2), QTime(12, 0), Qt::UTC); }, [] { return 0.0; });
        viewModel = std::make_unique<EditorViewModel>(*store, session, signIn, postService,
                                                      naturalizeService, aiSettings,
                                                      AppTelemetry::Function{});
        LinkedInToken token;
        token.accessToken = u"access-1"_s;
        token.profile.memberID = u"member-1"_s;
        token.profile.name = u"Ada Example"_s;
        session.setToken(token);
        store->setSession(token);
        while (sync.pendingCount() > 0)
            sync.succeedList({});
        aiSettings.setApiKey(u"key-1"_s);
    }

    // Requests still waiting when a test ends fail as the server goes, so no task outlives
    // the services it runs in.
    ~EditorFixture()
    {
        server.reset();
        QTRY_VERIFY(!viewModel->isPosting() && !viewModel->isNaturalizing());
    }

    ScriptedSignIn signIn;
    ScriptedDraftSyncing sync;
    std::unique_ptr<TestServer> server = std::make_unique<TestServer>();
    LinkedInPostService postService{server->url()};
    NaturalizeService naturalizeService{server->url(u"/chat"_s)};
    std::unique_ptr<DraftStore> store;
    std::unique_ptr<EditorViewModel> viewModel;
};

// The drafts list over a store that holds `drafts`, signed out.
struct DraftsFixture : EditorStores {
    explicit DraftsFixture(const QList<Draft> &drafts)
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (!repository.saveSnapshot({drafts, std::nullopt, now, std::nullopt}, std::nullopt))
            qFatal("The drafts fixture could not be stored");
        store = std::make_unique<DraftStore>(
            repository, nullptr, AppTelemetry::Function{}, [now] { return now; },
            [] { return 0.0; });
        viewModel = std::make_unique<DraftsViewModel>(*store);
    }

    std::unique_ptr<DraftStore> store;
    std::unique_ptr<DraftsViewModel> viewModel;
};

// A key press with its modifiers, as a user types it.
struct Keys {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Every shortcut of the editor: formatting, save and publish.
const Keys editorShortcuts[] = {
    {Qt::Key_B, Qt::ControlModifier},
    {Qt::Key_I, Qt::ControlModifier},
    {Qt::Key_U, Qt::ControlModifier},
    {Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier},
    {Qt::Key_E, Qt::ControlModifier},
    {Qt::Key_Backslash, Qt::ControlModifier},
    {Qt::Key_8, Qt::ControlModifier | Qt::ShiftModifier},
    {Qt::Key_7, Qt::ControlModifier | Qt::ShiftModifier},
    {Qt::Key_S, Qt::ControlModifier},
    {Qt::Key_Return, Qt::ControlModifier},
    {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
};

// Whether a visible text item under `item` shows `text` (a tool tip, for one).
bool showsText(QQuickItem *item, const QString &text)
{
    if (!item->isVisible())
        return false;
    if (item->inherits("QQuickText") && item->property("text").toString() == text)
        return true;
    const auto children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(),
                       [&](QQuickItem *child) { return showsText(child, text); });
}

QString accessibleName(QQuickItem *item)
{
    const auto *accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

} // namespace

// The window loaded from its module with test view models.
class TestMainWindow : public QObject {
    Q_OBJECT

    QList<AppTelemetryEvent> m_events;
    QList<QUrl> m_opened;
    std::unique_ptr<MainWindowViewModel> m_model;
    std::unique_ptr<InsightsViewModel> m_insights;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    // Outlive the window, whose screens read them.
    std::unique_ptr<EditorFixture> m_editor;
    std::unique_ptr<DraftsFixture> m_drafts;

    // Searches the visual tree: items in views and split views are not QObject children.
    static QQuickItem *find(QQuickItem *parent, QLatin1StringView name)
    {
        for (auto *child : parent->childItems()) {
            if (child->objectName() == name)
                return child;
            if (auto *found = find(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *item(const char *name) const
    {
        auto *found = find(m_window->contentItem(), QLatin1StringView(name));
        if (!found)
            qFatal("no item %s", name);
        return found;
    }
    QPoint centreOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void saveScreenshot(const QString &name) const
    {
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QDir::current().filePath(name)));
    }

private Q_SLOTS:
    void init()
    {
        m_events.clear();
        m_opened.clear();
        m_model = std::make_unique<MainWindowViewModel>(MainWindowViewModel::Actions{
            {}, {}, [this](AppTelemetryEvent event, const QMap<QString, QString> &) {
                m_events.append(event);
            }});
        m_insights = std::make_unique<InsightsViewModel>(
            InsightCatalog::builtIn(),
            [this](const QUrl &url) {
                m_opened.append(url);
                return true;
            },
            AppTelemetry::Function{});
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(u"qrc:/"_s);
        m_engine->setInitialProperties(
            {{u"viewModel"_s, QVariant::fromValue(m_model.get())},
             {u"insightsViewModel"_s, QVariant::fromValue(m_insights.get())}});
        m_engine->load(QUrl(u"qrc:/Quillet/App/Navigation/Main.qml"_s));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanup()
    {
        m_engine.reset();
        m_window = nullptr;
        m_editor.reset();
        m_drafts.reset();
    }

    void windowHasItsSizesAndLightColours()
    {
        QCOMPARE(m_window->size(), QSize(900, 650));
        QCOMPARE(m_window->minimumSize(), QSize(720, 500));
        QCOMPARE(m_window->color(), AppStyle::paper());
        QCOMPARE(item("detail")->property("currentIndex").toInt(), int(Section::Editor));
        saveScreenshot(u"mainwindow-editor.png"_s);
    }

    // The first screen (the sidebar and the editor with its preview) is built on the controls'
    // templates: no controls style, whose files take milliseconds to read, is read before it
    // shows, nor the style's helpers (its tinted icons). Such an import in one of its files
    // would slow every start-up.
    void firstScreenReadsNoControlsStyle()
    {
        m_editor = std::make_unique<EditorFixture>();
        static QMutex mutex;
        static QStringList imports;
        imports.clear();
        QLoggingCategory::setFilterRules(u"qt.qml.import.debug=true"_s);
        // Imports are read on the engine's loading thread.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &context, const QString &message) {
                if (context.category && QLatin1StringView(context.category) == "qt.qml.import"_L1) {
                    const QMutexLocker lock(&mutex);
                    imports.append(message);
                }
            });
        const auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            QLoggingCategory::setFilterRules(QString());
        });

        QQmlApplicationEngine engine;
        engine.addImportPath(u"qrc:/"_s);
        engine.setInitialProperties(
            {{u"viewModel"_s, QVariant::fromValue(m_model.get())},
             {u"insightsViewModel"_s, QVariant::fromValue(m_insights.get())},
             {u"editorViewModel"_s, QVariant::fromValue(m_editor->viewModel.get())}});
        engine.load(QUrl(u"qrc:/Quillet/App/Navigation/Main.qml"_s));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(find(window->contentItem(), "editor"_L1));
        QVERIFY(find(window->contentItem(), "previewText"_L1));

        const QMutexLocker lock(&mutex);
        QVERIFY2(!imports.isEmpty(), "the import log is silent");
        for (const QString &line : std::as_const(imports)) {
            QVERIFY2(!line.contains("QtQuick/Controls/qmldir"_L1) &&
                         !line.contains("QtQuick/Controls/Basic/qmldir"_L1) &&
                         !line.contains("QtQuick/Controls/impl/qmldir"_L1),
                     qPrintable(line));
        }
    }

    void sidebarSwitchesSections_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<Section>("section");
        QTest::newRow("Insights") << "sectionInsights"_ba << Section::Insights;
        QTest::newRow("Drafts") << "sectionDrafts"_ba << Section::Drafts;
        QTest::newRow("Settings") << "sectionSettings"_ba << Section::Settings;
        QTest::newRow("Editor") << "sectionEditor"_ba << Section::Editor;
    }
    void sidebarSwitchesSections()
    {
        QFETCH(QByteArray, row);
        QFETCH(Section, section);
        auto *rowItem = item(row.constData());
        QVERIFY(rowItem);
        // From another section, so that every row is a change.
        m_model->selectSection(section == Section::Insights ? Section::Drafts : Section::Insights);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(rowItem));
        QTRY_COMPARE(m_model->selection(), section);
        QCOMPARE(item("detail")->property("currentIndex").toInt(), int(section));
        QVERIFY(rowItem->property("selected").toBool());
    }

    // Assistive technology sees the sections as a list of selectable items, the shown one
    // selected, not as push buttons.
    void sidebarSectionsAreSelectableItems()
    {
        const QList<std::pair<const char *, Section>> rows{{"sectionInsights", Section::Insights},
                                                           {"sectionDrafts", Section::Drafts},
                                                           {"sectionEditor", Section::Editor},
                                                           {"sectionSettings", Section::Settings}};
        m_model->selectSection(Section::Drafts);
        for (const auto &[name, section] : rows) {
            auto *accessible = QAccessible::queryAccessibleInterface(item(name));
            QVERIFY(accessible);
            QCOMPARE(accessible->role(), QAccessible::ListItem);
            QCOMPARE(accessible->text(QAccessible::Name),
                     QString::fromLatin1(name).mid(7)); // "sectionDrafts" → "Drafts"
            QVERIFY(accessible->state().selectable);
            QCOMPARE(bool(accessible->state().selected), section == Section::Drafts);
            QVERIFY(accessible->state().focusable);
        }
        auto *list = QAccessible::queryAccessibleInterface(item("sidebarList"));
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), u"Sections"_s);
    }

    // The keyboard alone moves through the window: Tab reaches the sections and the feedback
    // button, Space or Enter chooses a section, the arrows move between sections.
    void keyboardChoosesSections()
    {
        QTest::keyClick(m_window, Qt::Key_Tab);
        QCOMPARE(m_window->activeFocusItem(), item("sectionInsights"));
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_COMPARE(m_model->selection(), Section::Insights);
        QTest::keyClick(m_window, Qt::Key_Down);
        QCOMPARE(m_window->activeFocusItem(), item("sectionDrafts"));
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(m_model->selection(), Section::Drafts);
        QTest::keyClick(m_window, Qt::Key_Up);
        QCOMPARE(m_window->activeFocusItem(), item("sectionInsights"));
        saveScreenshot(u"mainwindow-keyboard-focus.png"_s);

        // Round the window: every section, then the screen's controls, then the feedback
        // button, which Space opens.
        QQuickItem *feedback = item("feedbackButton");
        for (int step = 0; step < 40 && m_window->activeFocusItem() != feedback; ++step)
            QTest::keyClick(m_window, Qt::Key_Tab);
        QCOMPARE(m_window->activeFocusItem(), feedback);
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_VERIFY(m_model->showsFeedback());
    }

    void postedNoticeSlidesInAndLeaves()
    {
        auto *notice = item("postedNotice");
        QVERIFY(!notice->isVisible());
        m_model->showPostedToast();
        QCOMPARE(item("detail")->property("currentIndex").toInt(), int(Section::Insights));
        QTRY_COMPARE(notice->opacity(), 1.0);
        QCOMPARE(notice->y(), 12.0);
        saveScreenshot(u"mainwindow-posted-notice.png"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 5000);
        QVERIFY(notice->y() < 0);
    }

    void feedbackButtonClickOpensTheSheet()
    {
        auto *button = item("feedbackButton");
        QCOMPARE(button->size(), QSizeF(52, 52));
        QCOMPARE(centreOf(button), QPoint(44, 533));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(button));
        QTRY_VERIFY(m_model->showsFeedback());
        QCOMPARE(m_events, QList{AppTelemetryEvent::feedbackOpened});
        auto *sheet = m_window->findChild<QObject *>(u"feedbackSheet"_s);
        QTRY_VERIFY(sheet->property("opened").toBool());
        saveScreenshot(u"mainwindow-feedback-sheet.png"_s);
        m_model->closeFeedback();
        QTRY_VERIFY(!sheet->property("visible").toBool());
    }

    void feedbackSheetShowsTheFormAndItsCloseButtonClosesIt()
    {
        InMemoryKeychain keychain;
        AuthTokenStore tokenStore(keychain, u"token"_s);
        LinkedInSessionStore session(tokenStore);
        FeedbackService service(QUrl(u"http://127.0.0.1:9"_s));
        FeedbackViewModel feedback(service, session, {}, {});
        m_window->setProperty("feedbackViewModel", QVariant::fromValue(&feedback));
        // The window lets go of the form before it ends, also when a check fails.
        const auto release = qScopeGuard([this] {
            m_window->setProperty("feedbackViewModel", QVariant::fromValue<QObject *>(nullptr));
        });

        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_model->openFeedback();
        auto *sheet = m_window->findChild<QObject *>(u"feedbackSheet"_s);
        QTRY_VERIFY(sheet->property("opened").toBool());
        // What the user types at once goes into the form's first field.
        for (const char key : "typed"_ba)
            QTest::keyClick(m_window, key);
        QTRY_COMPARE(feedback.title(), u"typed"_s);
        saveScreenshot(u"mainwindow-feedback-form.png"_s);

        // At the window's default size the form is taller than the sheet: its scroll bar
        // says so, and the page scrolls down to the last link.
        auto *page = item("feedbackPage");
        QVERIFY(page->property("contentHeight").toReal() > page->height());
        QTRY_VERIFY(showsScrollIndicator(page));
        auto *flickable = page->property("contentItem").value<QQuickItem *>();
        flickable->setProperty("contentY",
                               page->property("contentHeight").toReal() - page->height());
        const auto *privacy = item("privacyLink");
        const QRectF shown = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
        QTRY_VERIFY(shown.contains(
            privacy->mapRectToScene(QRectF(0, 0, privacy->width(), privacy->height()))));
        saveScreenshot(u"mainwindow-feedback-form-end.png"_s);

        // The keyboard stays in the sheet: Tab goes round its controls only.
        auto *form = sheet->property("contentItem").value<QQuickItem *>();
        for (int step = 0; step < 12; ++step) {
            QTest::keyClick(m_window, Qt::Key_Tab);
            auto *focused = m_window->activeFocusItem();
            QVERIFY(focused);
            QVERIFY2(form->isAncestorOf(focused), focused->metaObject()->className());
        }
        QVERIFY(QMetaObject::invokeMethod(item("closeButton"), "clicked"));
        QVERIFY(!m_model->showsFeedback());
        QTRY_VERIFY(!sheet->property("visible").toBool());
    }

    void feedbackButtonTakesClicksOnlyInItsCircle()
    {
        auto *button = item("feedbackButton");
        // Inside the 52-point square, outside the circle.
        const QPoint corner = button->mapToScene(QPointF(3, 3)).toPoint();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, corner);
        QTest::qWait(50);
        QVERIFY(!m_model->showsFeedback());
        QVERIFY(m_events.isEmpty());
    }

    void feedbackButtonDragStopsAtTheEdge()
    {
        auto *button = item("feedbackButton");
        QPoint at = centreOf(button);
        QTest::mousePress(m_window, Qt::LeftButton, {}, at);
        // Past the bottom right corner, in steps as a pointer moves.
        for (int step = 1; step <= 20; ++step)
            QTest::mouseMove(m_window, at + QPoint(step * 60, step * 20));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, at + QPoint(1200, 400));
        QTRY_COMPARE(centreOf(button), QPoint(866, 616));
        QVERIFY(!m_model->showsFeedback());
        QVERIFY(m_events.isEmpty());
        QVERIFY(!m_model->isDraggingFeedbackButton());
        saveScreenshot(u"mainwindow-dragged-button.png"_s);
    }

    // The editor's shortcuts act on the editor only while the user sees it: on another
    // section, or with the feedback sheet over the editor, none of them changes the text,
    // saves or sends anything, although the editor stays built with its text selected.
    void editorShortcutsActOnlyOnTheEditorInFront_data()
    {
        QTest::addColumn<QByteArray>("sectionRow"); // the sidebar row clicked; empty: none
        QTest::addColumn<bool>("feedbackSheet");
        QTest::addColumn<bool>("acts");
        QTest::newRow("editor") << QByteArray() << false << true;
        QTest::newRow("insights") << "sectionInsights"_ba << false << false;
        QTest::newRow("drafts") << "sectionDrafts"_ba << false << false;
        QTest::newRow("settings") << "sectionSettings"_ba << false << false;
        QTest::newRow("feedback sheet over the editor") << QByteArray() << true << false;
    }
    void editorShortcutsActOnlyOnTheEditorInFront()
    {
        QFETCH(QByteArray, sectionRow);
        QFETCH(bool, feedbackSheet);
        QFETCH(bool, acts);

        m_editor = std::make_unique<EditorFixture>();
        const QString postPath(LinkedInPostService::postPath);
        m_editor->server->setAnswer("POST", postPath, TestServer::neverAnswer());
        const QString text = u"Hello world"_s;
        m_editor->viewModel->setEditorText(text);
        m_window->setProperty("editorViewModel", QVariant::fromValue(m_editor->viewModel.get()));
        QQuickItem *editor = nullptr;
        QTRY_VERIFY((editor = find(m_window->contentItem(), "editor"_L1)));
        auto *area = editor->property("textArea").value<QQuickItem *>();
        area->forceActiveFocus();
        QVERIFY(QMetaObject::invokeMethod(area, "selectAll"));

        if (!sectionRow.isEmpty())
            QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item(sectionRow)));
        if (feedbackSheet) {
            QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item("feedbackButton")));
            auto *sheet = m_window->findChild<QObject *>(u"feedbackSheet"_s);
            QTRY_VERIFY(sheet->property("opened").toBool());
        }
        QTRY_COMPARE(editor->isVisible(), sectionRow.isEmpty());

        for (const auto &keys : editorShortcuts)
            QTest::keyClick(m_window, keys.key, keys.modifiers);

        if (acts) {
            QVERIFY(m_editor->server->waitForRequests(1));
            QCOMPARE(m_editor->store->draftCount(), 1);
            QVERIFY(m_editor->store->editorText() != text);
            return;
        }
        QTest::qWait(100);
        QCOMPARE(m_editor->store->editorText(), text);
        QCOMPARE(m_editor->store->draftCount(), 0);
        QCOMPARE(m_editor->server->requestCount(), 0);
        QCOMPARE(m_editor->signIn.signInCount, 0);
        QVERIFY(!m_editor->viewModel->isPosting());
    }

    // When the window changes section by itself (after a post, the insights), the control that
    // had the keyboard stays behind on the hidden screen: no key reaches it there.
    void keysNeverReachAControlOnAHiddenSection_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }
    void keysNeverReachAControlOnAHiddenSection()
    {
        QFETCH(int, key);

        m_editor = std::make_unique<EditorFixture>();
        m_editor->server->setAnswer("POST", QString(LinkedInPostService::postPath),
                                    TestServer::neverAnswer());
        m_editor->viewModel->setEditorText(u"Hello world"_s);
        m_window->setProperty("editorViewModel", QVariant::fromValue(m_editor->viewModel.get()));
        QQuickItem *postButton = nullptr;
        QTRY_VERIFY((postButton = find(m_window->contentItem(), "postButton"_L1)));
        postButton->forceActiveFocus(Qt::MouseFocusReason);
        QVERIFY(postButton->hasActiveFocus());

        m_model->selectSection(Section::Insights);
        QTRY_VERIFY(!postButton->isVisible());
        QTest::keyClick(m_window, Qt::Key(key));

        QTest::qWait(100);
        QCOMPARE(m_editor->server->requestCount(), 0);
        QVERIFY(!m_editor->viewModel->isPosting());
        QVERIFY(!postButton->hasActiveFocus());
    }

    // A drag released over the button leaves it as it was, at full opacity.
    void feedbackButtonLooksReleasedAfterADrag()
    {
        auto *button = item("feedbackButton");
        auto *background = button->property("background").value<QQuickItem *>();
        const QPoint start = centreOf(button);
        QTest::mousePress(m_window, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(m_window, start + QPoint(step * 5, -step * 5));
        QTRY_VERIFY(m_model->isDraggingFeedbackButton());
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, start + QPoint(40, -40));
        QTRY_VERIFY(!m_model->isDraggingFeedbackButton());
        QCOMPARE(centreOf(button), start + QPoint(40, -40));
        QTRY_VERIFY(!button->property("down").toBool());
        QCOMPARE(background->opacity(), 1.0);
        QVERIFY(!m_model->showsFeedback());

        // It still opens the sheet with a click, pressed while held.
        QTest::mousePress(m_window, Qt::LeftButton, {}, centreOf(button));
        QTRY_VERIFY(button->property("down").toBool());
        QCOMPARE(background->opacity(), AppStyle::pressedOpacity());
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, centreOf(button));
        QTRY_VERIFY(m_model->showsFeedback());
        QVERIFY(!button->property("down").toBool());
    }

    // A button dragged near an edge stays in the window when the window shrinks.
    void feedbackButtonStaysInAShrinkingWindow()
    {
        auto *button = item("feedbackButton");
        const QPoint start = centreOf(button);
        QTest::mousePress(m_window, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 20; ++step)
            QTest::mouseMove(m_window, start + QPoint(step * 45, step * 6));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, start + QPoint(900, 120));
        QTRY_COMPARE(centreOf(button), QPoint(900 - 34, 616));

        m_window->resize(m_window->minimumSize());
        QTRY_COMPARE(m_window->size(), QSize(720, 500));
        QTRY_COMPARE(centreOf(button), QPoint(720 - 34, 500 - 34));
        // Growing again leaves it where the smaller window put it.
        m_window->resize(900, 650);
        QTRY_COMPARE(m_window->size(), QSize(900, 650));
        QCOMPARE(centreOf(button), QPoint(720 - 34, 500 - 34));
    }

    // The sheet takes the keyboard as it opens: Escape closes it without a click first.
    void escapeClosesTheFeedbackSheetAtOnce()
    {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item("feedbackButton")));
        auto *sheet = m_window->findChild<QObject *>(u"feedbackSheet"_s);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!m_model->showsFeedback());
        QTRY_VERIFY(!sheet->property("visible").toBool());
    }

    void feedbackButtonNamesItsActionOnHover()
    {
        auto *button = item("feedbackButton");
        QCOMPARE(accessibleName(button), u"Send feedback"_s);
        // From elsewhere onto the button, as a pointer arrives.
        QTest::mouseMove(m_window, QPoint(400, 300));
        QTest::mouseMove(m_window, centreOf(button));
        QTRY_VERIFY(showsText(m_window->contentItem(), u"Send feedback"_s));
    }

    // A draft of 9 MiB (a server may send one) does not hold up the drafts list: the first
    // frame after the click comes at once and shows the draft's title.
    void aHugeDraftOpensTheDraftsListAtOnce()
    {
        const QString body = u"Huge post\n"_s + QString(9 * 1024 * 1024 / 2, u'x');
        const QDateTime now = QDateTime::currentDateTimeUtc();
        m_drafts =
            std::make_unique<DraftsFixture>(QList<Draft>{{QUuid::createUuid(), body, now, now}});
        QCOMPARE(m_drafts->store->draftCount(), 1);
        m_window->setProperty("draftsViewModel", QVariant::fromValue(m_drafts->viewModel.get()));
        QTest::qWait(50);

        QSignalSpy frames(m_window, &QQuickWindow::frameSwapped);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item("sectionDrafts")));
        QVERIFY(frames.wait(10000));
        const qint64 elapsed = clock.elapsed();
        // About 20 ms here; the old list took 10 s.
        QVERIFY2(elapsed < 200, qPrintable(u"first frame after %1 ms"_s.arg(elapsed)));
        auto *title = find(item("draftsScreen"), "draftTitle"_L1);
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), u"Huge post"_s);
        saveScreenshot(u"mainwindow-huge-draft.png"_s);
    }

    // Screens read ahead after the first frame are only read: nothing is built, nor shown,
    // until the section is chosen, and a section without a screen keeps its placeholder.
    void preparedScreensAreBuiltOnlyWhenShown()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        m_drafts = std::make_unique<DraftsFixture>(
            QList<Draft>{{QUuid::createUuid(), u"Prepared post"_s, now, now}});
        m_window->setProperty("draftsViewModel", QVariant::fromValue(m_drafts->viewModel.get()));
        QVERIFY(QMetaObject::invokeMethod(m_window, "prepareScreens"));

        auto *drafts = item("draftsScreen");
        auto *prepared = drafts->property("prepared").value<QQmlComponent *>();
        QVERIFY(prepared);
        QTRY_COMPARE(prepared->status(), QQmlComponent::Ready);
        QVERIFY(!drafts->property("active").toBool());
        QVERIFY(!find(drafts, "draftsList"_L1));
        // No settings screen is plugged in: nothing to read.
        QVERIFY(!item("settingsScreen")->property("prepared").value<QQmlComponent *>());

        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item("sectionDrafts")));
        QTRY_VERIFY(find(drafts, "draftTitle"_L1));
        QCOMPARE(find(drafts, "draftTitle"_L1)->property("text").toString(), u"Prepared post"_s);
    }

    void insightsSectionShowsTheCards()
    {
        m_model->selectSection(Section::Insights);
        QTRY_COMPARE(item("detail")->property("currentIndex").toInt(), int(Section::Insights));
        saveScreenshot(u"mainwindow-insights.png"_s);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
