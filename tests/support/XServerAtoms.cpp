#include "XServerAtoms.h"

#include <cstdlib>

#if defined(__linux__)
 #include <dlfcn.h>
#endif

namespace testsupport
{
void ensureWindowManagerAtoms()
{
#if defined(__linux__)
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    // libX11 is loaded the way the framework loads it, so tests need no link flags for it.
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Sync = int (*) (void*, int);

    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    auto sync = reinterpret_cast<Sync> (dlsym (x11, "XSync"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    // Kept open for the life of the process.
    static void* display = openDisplay (nullptr);
    if (display == nullptr)
        return;

    // Every atom the framework fetches only if it exists and may then hand to the server.
    static const char* const names[] {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
    };

    for (const auto* name : names)
        internAtom (display, name, 0);

    if (sync != nullptr)
        sync (display, 0);
#endif
}
} // namespace testsupport
