// The start-up baseline: a window with a text area and a text bound to it, drawn by the
// renderer the application would choose on this machine, in the application's controls style.
// It reports its first frame through the same probe as the application, so the ratio of the two
// figures is the application's own start-up work.

#include "FirstFrameProbe.h"
#include "RenderingSetup.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    FirstFrameProbe::mark("main");
    const bool measureStartUp = FirstFrameProbe::requested(argc, argv);
    RenderingSetup::prepare();
    QQuickStyle::setStyle(u"Basic"_s);
    QGuiApplication application(argc, argv);
    FirstFrameProbe::mark("application object");
    RenderingSetup::choose();
    QQmlApplicationEngine engine;
    engine.load(QUrl(u"qrc:/QuilletBench/Composer/Main.qml"_s));
    FirstFrameProbe::mark("window loaded");
    if (engine.rootObjects().isEmpty())
        return 1;
    if (measureStartUp) {
        if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()))
            FirstFrameProbe::install(*window);
    }
    return QGuiApplication::exec();
}
