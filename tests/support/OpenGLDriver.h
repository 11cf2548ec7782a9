#pragma once

#include <dlfcn.h>

// Mesa's software OpenGL driver, loaded by a test's first OpenGL context, is unloaded again when
// the display connection that opened it closes, and an allocation it keeps for the rest of the
// process is then reported by LeakSanitizer as a leak in a library that no longer has a name to
// be suppressed by. Opened here for good (RTLD_NODELETE) before any context, it stays loaded, and
// what it keeps stays reachable. Nothing happens where that driver is not installed.
inline void keepSoftwareOpenGLDriverLoaded()
{
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
}
