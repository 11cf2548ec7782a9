import QtQuick

// Shows `screen` once active: a Component, or a screen's file, read only then, given as
// { file, properties, bindings, handlers }: its URL, its required properties, a function for
// each property that follows a value elsewhere, and a function for each of its signals to
// answer. Without a screen it shows `fallback`. (Not "url": every Component has a url, that of
// the file it was declared in.)
Loader {
    property var screen: null
    property Component fallback: null
    // The screen's file, read ahead by prepare() and held so that the engine keeps it.
    property Component prepared: null

    // Reads the screen's file on the engine's loading thread, so that showing the screen later
    // only builds it: reading the file, its imports and types took half the time of the first
    // show. Does nothing once the screen is shown or when it is no file.
    function prepare() {
        if (!active && !prepared && screen && screen.file)
            prepared = Qt.createComponent(screen.file, Component.Asynchronous)
    }

    function showScreen() {
        if (!active)
            return
        if (screen && screen.file) {
            sourceComponent = null
            setSource(screen.file, screen.properties ?? {})
        } else {
            source = ""
            sourceComponent = screen ?? fallback
        }
    }

    active: false
    onActiveChanged: showScreen()
    onScreenChanged: showScreen()
    onLoaded: {
        const bindings = screen && screen.bindings ? screen.bindings : {}
        for (const property in bindings)
            item[property] = Qt.binding(bindings[property])
        const handlers = screen && screen.handlers ? screen.handlers : {}
        for (const name in handlers)
            item[name].connect(handlers[name])
    }
}
