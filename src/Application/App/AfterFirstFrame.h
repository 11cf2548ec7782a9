#pragma once

#include <functional>

class QQuickWindow;

// Work that the first frame does not show waits until the window has drawn it: `work` runs
// once, on the window's thread, on the next turn of the event loop after the window's first
// frame has been swapped. If the window goes first, the work never runs.
void afterFirstFrame(QQuickWindow &window, std::function<void()> work);
