#pragma once

#include "AppConfiguration.h"
#include "Bundle.h"
#include "FontWarmUp.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QVariantMap>

#include <memory>
#include <optional>

class AppContainer;

// The application: runs the start-up sequence in its constructor and shows the one window.
class QuilletDesktopApp {
public:
    // The QML engine with the window's files loading on its own thread, and the first screen's
    // fonts loading on this one whenever it waits.
    struct LoadingEngine {
        std::unique_ptr<QQmlApplicationEngine> engine;
        std::unique_ptr<QQmlComponent> window;
        std::unique_ptr<FontWarmUp> fonts;
    };
    // Makes the engine and starts loading the window's files and fonts, so that the rest of
    // the start-up runs while they load. Needs the application object.
    [[nodiscard]] static LoadingEngine startLoading();

    // Runs the start-up sequence over `bundle`: the program's own, or a test's. Takes the
    // engine `loading` from startLoading(), or makes one.
    explicit QuilletDesktopApp(const Bundle &bundle = Bundle::main(), LoadingEngine loading = {});
    ~QuilletDesktopApp();
    QuilletDesktopApp(const QuilletDesktopApp &) = delete;
    QuilletDesktopApp &operator=(const QuilletDesktopApp &) = delete;

    // What must be settled before the application object exists: the application's names,
    // the controls' style, the delivery of window updates, and the shared OpenGL context that
    // the sign-in sheet's web view draws through. The web engine itself is loaded on the
    // first sign-in.
    static void prepare();

    // Loads the window, at the size it last had; false when QML failed to load.
    [[nodiscard]] bool showWindow();

    // Brings the window to the front and gives it the keyboard, as another launch of the
    // program asks. `platformData` may carry the activation token of that launch, which lets
    // a Wayland compositor hand over the focus. Asked before the window exists (while start-up
    // waits for the window's files), it is done as soon as showWindow() has built it.
    void raiseWindow(const QVariantMap &platformData);

    // The window, once shown.
    [[nodiscard]] QQuickWindow *window() const;

    [[nodiscard]] AppContainer &container() { return *m_container; }

    // Builds the application object and the app, shows the window and runs the event loop.
    // When another copy runs in the session already, asks it to show its window and ends
    // instead (SingleInstance). With --exit-after-first-frame it prints start-up figures at the
    // first frame and quits (FirstFrameProbe), for the start-up benchmark.
    static int run(int argc, char **argv);

private:
    // Declared first so that it outlives the container, whose sign-in sheet uses it.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // The window's files on their way, until showWindow() builds the window.
    std::unique_ptr<QQmlComponent> m_windowLoading;
    // Until showWindow() builds the window.
    std::unique_ptr<FontWarmUp> m_fontWarmUp;
    std::unique_ptr<AppContainer> m_container;
    // Built by showWindow(); goes before the container, whose view models its bindings read.
    std::unique_ptr<QQuickWindow> m_window;
    // The last raiseWindow() asked before the window was built.
    std::optional<QVariantMap> m_pendingRaise;
};
