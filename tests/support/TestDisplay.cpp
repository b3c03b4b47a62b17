#include "TestDisplay.h"

#include <cstdlib>

#if defined(__linux__) && __has_include(<X11/Xlib.h>)
 #include <X11/Xlib.h>
 #include <dlfcn.h>
 #define TINDERMOOR_TEST_X11 1
#endif

namespace testsupport
{
#if TINDERMOOR_TEST_X11
namespace
{
XErrorHandler defaultHandler = nullptr;

int ignoreVanishedWindows (Display* display, XErrorEvent* event)
{
    if (event->error_code == BadWindow || defaultHandler == nullptr)
        return 0;
    return defaultHandler (display, event);
}
} // namespace
#endif

void prepareTestDisplay()
{
#if TINDERMOOR_TEST_X11
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    // libX11 is loaded the way the framework loads it, so tests need no link flags for it.
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;

    auto openDisplay = reinterpret_cast<decltype (&XOpenDisplay)> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<decltype (&XInternAtom)> (dlsym (x11, "XInternAtom"));
    auto sync = reinterpret_cast<decltype (&XSync)> (dlsym (x11, "XSync"));
    auto setErrorHandler = reinterpret_cast<decltype (&XSetErrorHandler)> (dlsym (x11, "XSetErrorHandler"));
    if (openDisplay == nullptr || internAtom == nullptr || sync == nullptr || setErrorHandler == nullptr)
        return;

    // Kept open for the life of the process.
    static Display* display = openDisplay (nullptr);
    if (display == nullptr)
        return;

    // Every atom the framework fetches only if it exists and may then hand to the server.
    static const char* const names[] {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
    };

    for (const auto* name : names)
        internAtom (display, name, False);
    sync (display, False);

    defaultHandler = setErrorHandler (ignoreVanishedWindows);
#endif
}
} // namespace testsupport
