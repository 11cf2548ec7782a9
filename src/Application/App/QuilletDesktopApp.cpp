#include "QuilletDesktopApp.h"

#include "AfterFirstFrame.h"
#include "AppContainer.h"
#include "AppTelemetry.h"
#include "Bundle.h"
#include "CrashReporter.h"
#include "DesktopPortal.h"
#include "FirstFrameProbe.h"
#include "QuitOnSignal.h"
#include "RenderingSetup.h"
#include "SingleInstance.h"
#include "SymbolImageProvider.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDirIterator>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

using namespace Qt::StringLiterals;

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Gives `window` the focus on an X display: through the window manager's _NET_ACTIVE_WINDOW
// with the source of a taskbar, which managers honour, or, with no manager running, straight
// from the server. False when the display is not X.
bool activateOnX11(QWindow &window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window.winId());
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr), &std::free);
    if (!tree)
        return false;
    const xcb_window_t root = tree->root;

    // A window manager that follows the desktop's conventions names its check window here.
    const auto check = xcb_get_property(
        connection, 0, root, atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> checked(
        xcb_get_property_reply(connection, check, nullptr), &std::free);
    const bool managed = checked && xcb_get_property_value_length(checked.get()) > 0;

    if (managed) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = atom(connection, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2; // source: a pager or taskbar, on the user's behalf
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    } else {
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    }
    xcb_flush(connection);
    return true;
}

// The name of the desktop entry (com.northwick.quillet.desktop), the icon and the AppStream
// description, and the program's desktop file name: X desktops match windows to the entry by
// its StartupWMClass, Wayland compositors by the windows' application id, which Qt makes of
// the desktop file name less any ".desktop" ending. So the name must not end in ".desktop".
constexpr auto applicationId = "com.northwick.quillet"_L1;

QUrl windowUrl()
{
    return QUrl(u"qrc:/Quillet/App/Navigation/Main.qml"_s);
}

// The icon from the desktop's icon theme, where an install puts it. Run from its build tree, or
// where the theme lacks it, the program uses the rendered sizes in the hicolor folder beside its
// bundle (share/icons/hicolor, next to share/quillet).
QIcon applicationIcon()
{
    QIcon files;
    QDirIterator it(QCoreApplication::applicationDirPath() + u"/../share/icons/hicolor"_s,
                    {applicationId + u".png"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.addFile(it.next());
    return QIcon::fromTheme(applicationId, files);
}

// QQuickImageBase::Loading: an image still being read.
constexpr int imageLoading = 2;

// The window's symbols ("image://symbol/..."), read from the icon theme's files, still being
// read; an image from anywhere else (the network) is never waited for.
void collectImagesLoading(QQuickItem *item, QList<QPointer<QQuickItem>> &loading)
{
    if (item->inherits("QQuickImageBase") && item->property("status").toInt() == imageLoading) {
        const QUrl source = item->property("source").toUrl();
        if (source.scheme() == "image"_L1 && source.host() == SymbolImageProvider::providerId)
            loading.append(item);
    }
    for (QQuickItem *child : item->childItems())
        collectImagesLoading(child, loading);
}

// Turns the event loop (user input aside) until the window's symbols, read on Qt's image thread
// while the window was built, are in place, for at most `limit`: shown before them, the first
// frame would lack them, and the labels beside them would move when they came. Each symbol's
// status change wakes the wait, so the window shows as soon as the last one is read.
void waitForSymbols(QQuickWindow &window, std::chrono::milliseconds limit)
{
    QList<QPointer<QQuickItem>> loading;
    collectImagesLoading(window.contentItem(), loading);
    const auto anyLoading = [&loading] {
        return std::ranges::any_of(loading, [](const QPointer<QQuickItem> &image) {
            return image && image->property("status").toInt() == imageLoading;
        });
    };
    if (!anyLoading())
        return;
    QEventLoop loop;
    // By its signature: the image item's class is the engine's own.
    for (const QPointer<QQuickItem> &image : std::as_const(loading))
        QObject::connect(image, SIGNAL(statusChanged(QQuickImageBase::Status)), &loop,
                         SLOT(quit()));
    const QDeadlineTimer deadline(limit);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    while (anyLoading() && !deadline.hasExpired())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

QuilletDesktopApp::LoadingEngine QuilletDesktopApp::startLoading()
{
    LoadingEngine loading{std::make_unique<QQmlApplicationEngine>(), nullptr,
                          std::make_unique<FontWarmUp>(FontWarmUp::firstScreenFonts())};
    // The feature modules are linked in statically; their files live under qrc:/<URI path>.
    loading.engine->addImportPath(u"qrc:/"_s);
    loading.window = std::make_unique<QQmlComponent>(loading.engine.get(), windowUrl(),
                                                     QQmlComponent::Asynchronous);
    FirstFrameProbe::mark("window files asked for");
    return loading;
}

// The start-up sequence, in order: crash reporting first, so that a failure in any later
// step (an invalid configuration aborts) is reported; the renderer, before any window; then
// the configuration, usage telemetry and its first event, and the composition root. The
// window's files load meanwhile on the engine's own thread.
QuilletDesktopApp::QuilletDesktopApp(const Bundle &bundle, LoadingEngine loading)
{
    if (!loading.engine)
        loading = startLoading();
    m_engine = std::move(loading.engine);
    m_windowLoading = std::move(loading.window);
    m_fontWarmUp = std::move(loading.fonts);
    CrashReporter::start(bundle);
    FirstFrameProbe::mark("crash reporting started");
    RenderingSetup::choose();
    FirstFrameProbe::mark("renderer chosen");
    AppConfiguration configuration = AppConfiguration::load(bundle);
    AppTelemetry::start({.appID = configuration.observability.telemetryDeckAppID,
                         .namespaceName = configuration.observability.telemetryDeckNamespace});
    AppTelemetry::track(AppTelemetryEvent::appOpened);
    FirstFrameProbe::mark("configuration and telemetry");
    m_container = std::make_unique<AppContainer>(std::move(configuration), *m_engine);
    FirstFrameProbe::mark("container built");
}

QuilletDesktopApp::~QuilletDesktopApp()
{
    // The window goes first: its bindings read the container's view models, and would
    // otherwise run once more against view models that are already gone.
    m_window.reset();
    m_container.reset();
}

bool QuilletDesktopApp::showWindow()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = WindowSize::fitted(m_container->windowSize.stored(),
                                          screen ? screen->availableSize() : QSize());
    // The editor asks for its dictionary as it lays out its text, but the first frame shows no
    // underline: reading the dictionary (tens of milliseconds of processor time, on a machine
    // that may have two cores) waits until the window is on screen.
    m_container->spellCheckService.hold();
    // While the window's own files are still loading on the engine's thread, this thread loads
    // fonts instead of waiting idle. Only timers and posted events run meanwhile: user input
    // waits, as it would for a window that does not exist yet.
    if (m_windowLoading && m_windowLoading->isLoading() && m_fontWarmUp &&
        !m_fontWarmUp->isDone()) {
        QEventLoop loop;
        QObject::connect(m_windowLoading.get(), &QQmlComponent::statusChanged, &loop,
                         &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Fonts not loaded by now load as the window first uses them.
    m_fontWarmUp.reset();
    // Waits for the window's own files, joining the load startLoading() began. The editor's,
    // which the window asks for as it is built, are read next on the engine's loading thread
    // while this thread builds the window, rather than after it.
    QQmlComponent windowComponent(m_engine.get(), windowUrl());
    m_windowLoading.reset();
    FirstFrameProbe::mark("window files loaded");
    const QQmlComponent editorTypes(m_engine.get(),
                                    QUrl(u"qrc:/Quillet/Editor/UI/EditorView.qml"_s),
                                    QQmlComponent::Asynchronous);
    // Made hidden, and shown once its symbols are read (see below).
    m_window.reset(qobject_cast<QQuickWindow *>(windowComponent.createWithInitialProperties({
        {u"visible"_s, false},
        {u"width"_s, size.width()},
        {u"height"_s, size.height()},
        {u"viewModel"_s, QVariant::fromValue(&m_container->mainWindowViewModel)},
        {u"insightsViewModel"_s, QVariant::fromValue(&m_container->insightsViewModel)},
        {u"draftsViewModel"_s, QVariant::fromValue(&m_container->draftsViewModel)},
        {u"editorViewModel"_s, QVariant::fromValue(&m_container->editorViewModel)},
        {u"feedbackViewModel"_s, QVariant::fromValue(&m_container->feedbackViewModel)},
        {u"accountViewModel"_s, QVariant::fromValue(&m_container->accountViewModel)},
        {u"spellCheck"_s, QVariant::fromValue(&m_container->spellCheckService)},
    })));
    FirstFrameProbe::mark("window loaded");
    if (!m_window) {
        for (const QQmlError &error : windowComponent.errors())
            qCritical().noquote() << error.toString();
        return false;
    }
    m_container->windowSize.follow(*m_window);
    // Symbols take a fraction of a millisecond each to read and are usually in place by now;
    // from a cold disk the window waits for them (a quarter of a second at most) rather than
    // drawing a frame without them.
    waitForSymbols(*m_window, std::chrono::milliseconds(250));
    FirstFrameProbe::mark("symbols read");
    m_window->setVisible(true);
    // The first frame shows the editor and the sidebar, which need neither the account nor
    // the network: reading the stored session, its hand-over (the account's drafts, the sync
    // run) and the reminder's request start once it is on screen.
    afterFirstFrame(*m_window, [container = m_container.get()] { container->windowShown(); });
    // Then the other sections' files are read on the engine's loading thread, so that a
    // section's first show only builds its screen.
    afterFirstFrame(*m_window, [window = m_window.get()] {
        QMetaObject::invokeMethod(window, "prepareScreens");
    });
    if (m_pendingRaise)
        raiseWindow(*std::exchange(m_pendingRaise, std::nullopt));
    return true;
}

void QuilletDesktopApp::raiseWindow(const QVariantMap &platformData)
{
    QQuickWindow *shown = window();
    if (!shown) {
        m_pendingRaise = platformData;
        return;
    }
    // Qt's Wayland window hands the launch's token to the compositor when it asks for the
    // focus; without one, the compositor may only mark the window as wanting attention.
    const QString token = platformData.value(SingleInstance::activationTokenKey).toString();
    if (!token.isEmpty() && QGuiApplication::platformName() == "wayland"_L1)
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    shown->setWindowStates(shown->windowStates() & ~Qt::WindowMinimized);
    shown->show();
    shown->raise();
    // On X, Qt asks for the focus with the time of the last event this program saw, which
    // the server and window managers refuse once another window took the focus later; the
    // user's own launch is the request here, so it is made as a taskbar would make it.
    if (!activateOnX11(*shown))
        shown->requestActivate();
    // Where the window manager keeps the focus where it is, the window asks for attention.
    shown->alert(0);
}

QQuickWindow *QuilletDesktopApp::window() const
{
    return m_window.get();
}

void QuilletDesktopApp::prepare()
{
    QGuiApplication::setApplicationName(u"Quillet"_s);
    QGuiApplication::setOrganizationDomain(u"northwick.com"_s);
    QGuiApplication::setDesktopFileName(applicationId);
    QQuickStyle::setStyle(u"Basic"_s);
    // The feedback form's image chooser is the desktop's own where the session offers one.
    DesktopPortal::prepare();
    // Where the windows draw through OpenGL, the web view of the sign-in sheet shares its
    // OpenGL resources with them; Qt creates the shared context only when asked before the
    // application object.
    if (RenderingSetup::prepare() != RenderingSetup::SceneGraph::Software)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

int QuilletDesktopApp::run(int argc, char **argv)
{
    FirstFrameProbe::mark("main");
    prepare();
    const bool measureStartUp = FirstFrameProbe::requested(argc, argv);
    QGuiApplication application(argc, argv);
    FirstFrameProbe::mark("application object");
    // From here a request to end (logging out, Ctrl+C) quits as closing the window does.
    const QuitOnSignal quitOnSignal;
    // The window's files start loading at once: the claim waits for the bus with the event
    // loop running, which lets the engine's loading thread go on meanwhile.
    LoadingEngine loading = startLoading();

    // Before anything reads the settings file, which only one copy may write.
    SingleInstance instance(applicationId, QDBusConnection::sessionBus(),
                            SingleInstance::standardLockFolder());
    switch (instance.claim(SingleInstance::launchPlatformData())) {
    case SingleInstance::Claim::first:
        break;
    case SingleInstance::Claim::othersRaised:
        return 0;
    case SingleInstance::Claim::otherUnreachable:
        std::fputs("Quillet is already running.\n", stderr);
        return 1;
    }
    FirstFrameProbe::mark("single instance claimed");

    QuilletDesktopApp app(Bundle::main(), std::move(loading));
    // Connected before the window is built: showWindow() turns the event loop while the
    // window's files load, and another launch may ask then.
    QObject::connect(&instance, &SingleInstance::activationRequested, &application,
                     [&app](const QVariantMap &platformData) { app.raiseWindow(platformData); });
    if (!app.showWindow())
        return 1;
    // The icon is the desktop's, not part of the first frame: reading it (the icon theme's
    // index, the image plugins, a PNG of every size) waits until the window has been drawn.
    afterFirstFrame(*app.window(), [] { QGuiApplication::setWindowIcon(applicationIcon()); });
    if (measureStartUp)
        FirstFrameProbe::install(*app.window());
    if (quitOnSignal.isRequested())
        return 0;
    return QGuiApplication::exec();
}
