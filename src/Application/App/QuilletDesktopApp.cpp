#include "QuilletDesktopApp.h"

#include "AfterFirstFrame.h"
#include "AppContainer.h"
#include "AppTelemetry.h"
#include "Bundle.h"
#include "CrashReporter.h"
#include "DesktopPortal.h"
#include "FirstFrameProbe.h"
#include "RenderingSetup.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QIcon>
#include <QQuickStyle>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {

// The name of the desktop entry (com.northwick.quillet.desktop), the icon and the AppStream
// description, and the program's desktop file name: X desktops match windows to the entry by
// its StartupWMClass, Wayland compositors by the windows' application id, which Qt makes of
// the desktop file name less any ".desktop" ending. So the name must not end in ".desktop".
constexpr auto applicationId = "com.northwick.quillet"_L1;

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

} // namespace

// The start-up sequence, in order: crash reporting first, so that a failure in any later
// step (an invalid configuration aborts) is reported; the renderer, before any window; then
// the configuration, usage telemetry and its first event, and the composition root.
QuilletDesktopApp::QuilletDesktopApp(const Bundle &bundle)
    : m_engine(std::make_unique<QQmlApplicationEngine>())
{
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
    qDeleteAll(m_engine->rootObjects());
    m_container.reset();
}

bool QuilletDesktopApp::showWindow()
{
    // The feature modules are linked in statically; their files live under qrc:/<URI path>.
    m_engine->addImportPath(u"qrc:/"_s);
    m_engine->setInitialProperties({
        {u"viewModel"_s, QVariant::fromValue(&m_container->mainWindowViewModel)},
        {u"insightsViewModel"_s, QVariant::fromValue(&m_container->insightsViewModel)},
        {u"draftsViewModel"_s, QVariant::fromValue(&m_container->draftsViewModel)},
        {u"editorViewModel"_s, QVariant::fromValue(&m_container->editorViewModel)},
        {u"feedbackViewModel"_s, QVariant::fromValue(&m_container->feedbackViewModel)},
        {u"accountViewModel"_s, QVariant::fromValue(&m_container->accountViewModel)},
    });
    m_engine->load(QUrl(u"qrc:/Quillet/App/Navigation/Main.qml"_s));
    FirstFrameProbe::mark("window loaded");
    return !m_engine->rootObjects().isEmpty();
}

QQuickWindow *QuilletDesktopApp::window() const
{
    const auto roots = m_engine->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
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

    QuilletDesktopApp app;
    if (!app.showWindow())
        return 1;
    // The icon is the desktop's, not part of the first frame: reading it (the icon theme's
    // index, the image plugins, a PNG of every size) waits until the window has been drawn.
    afterFirstFrame(*app.window(), [] { QGuiApplication::setWindowIcon(applicationIcon()); });
    if (measureStartUp) {
        if (auto *window = qobject_cast<QQuickWindow *>(app.m_engine->rootObjects().constFirst()))
            FirstFrameProbe::install(*window);
    }
    return QGuiApplication::exec();
}
