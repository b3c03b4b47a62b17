// The framework's X11 declarations (its window system and display) come with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostX11.h"

#include <X11/Xproto.h>
#include <dlfcn.h>

namespace hostx11
{
namespace
{
::Display* frameworkDisplay()
{
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        return windowSystem->getDisplay();
    return nullptr;
}

::Window windowOf (juce::ComponentPeer& peer)
{
    return (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
}

//==============================================================================
struct Chain
{
    XErrorHandler previous = nullptr; // the handler we forward to
    int holders = 0;                  // open editors
    bool linked = false;              // ours is installed, or sits in someone else's chain
};

Chain chain;

// Requests about a window that another client (the window manager) may destroy at any moment.
bool asksAboutAWindow (unsigned char request)
{
    switch (request)
    {
        case X_ChangeWindowAttributes:
        case X_GetWindowAttributes:
        case X_ReparentWindow:
        case X_MapWindow:
        case X_UnmapWindow:
        case X_ConfigureWindow:
        case X_GetGeometry:
        case X_QueryTree:
        case X_ChangeProperty:
        case X_DeleteProperty:
        case X_GetProperty:
        case X_SendEvent:
        case X_QueryPointer:
        case X_TranslateCoords:
        case X_SetInputFocus:
            return true;
        default:
            return false;
    }
}

int shield (::Display* display, XErrorEvent* event)
{
    const bool vanished = event->error_code == BadWindow || event->error_code == BadDrawable
                          || event->error_code == BadMatch;

    // The framework treats a failed look-up as "no such window"; only the host's handler,
    // which may end the process, must not hear of it.
    if (chain.holders > 0 && vanished && asksAboutAWindow (event->request_code)
        && event->display != nullptr && event->display == frameworkDisplay())
        return 0;

    return chain.previous != nullptr ? chain.previous (display, event) : 0;
}

// Someone may call `shield` for as long as the process lives: never unload this code.
void pinThisModule()
{
    static bool pinned = false;
    if (pinned)
        return;

    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&shield), &info) != 0 && info.dli_fname != nullptr)
        pinned = dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

void acquire()
{
    if (chain.holders++ > 0 || chain.linked)
        return;

    chain.previous = XSetErrorHandler (shield);
    chain.linked = true;
}

void release()
{
    if (--chain.holders > 0)
        return;

    const auto current = XSetErrorHandler (chain.previous);
    if (current == shield)
    {
        chain.previous = nullptr;
        chain.linked = false;
        return;
    }

    // Installed after ours, and forwarding to ours: it stays on top and ours stays below it.
    XSetErrorHandler (current);
    pinThisModule();
}
} // namespace

void* display()
{
    return frameworkDisplay();
}

bool inHost()
{
    return ! juce::JUCEApplicationBase::isStandaloneApp();
}

ErrorShield::ErrorShield() : ErrorShield (inHost()) {}

ErrorShield::ErrorShield (bool activeInThisProcess) : active (activeInThisProcess)
{
    if (active)
        acquire();
}

ErrorShield::~ErrorShield()
{
    if (active)
        release();
}

//==============================================================================
void refuseClickFocus (juce::ComponentPeer& peer, bool refuse)
{
    auto* display = frameworkDisplay();
    const auto window = windowOf (peer);
    if (display == nullptr || window == 0)
        return;

    // The framework stamps its focus grab with the window's _NET_WM_USER_TIME. The X server
    // ignores a grab stamped earlier than the last focus change, and 1 ms after the server
    // started is earlier than any.
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto userTime = XInternAtom (display, "_NET_WM_USER_TIME", False);

    if (refuse)
    {
        const long oldest = 1;
        XChangeProperty (display, window, userTime, XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&oldest), 1);
    }
    else
    {
        XDeleteProperty (display, window, userTime);
    }

    XFlush (display);
}

unsigned long inputFocus()
{
    auto* display = frameworkDisplay();
    if (display == nullptr)
        return 0;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    ::Window focus = 0;
    int revertTo = 0;
    XGetInputFocus (display, &focus, &revertTo);
    return focus;
}

bool focusIsWithin (juce::ComponentPeer& peer)
{
    auto* display = frameworkDisplay();
    const auto window = windowOf (peer);
    if (display == nullptr || window == 0)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock xLock;

    for (auto w = (::Window) inputFocus(); w > PointerRoot;)
    {
        if (w == window)
            return true;

        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        if (parent == root)
            return false;
        w = parent;
    }

    return false;
}

void giveFocusTo (unsigned long window)
{
    auto* display = frameworkDisplay();
    if (display == nullptr || window == None)
        return;

    // A window gone meanwhile answers BadWindow or BadMatch, which the shield drops.
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    XSetInputFocus (display, (::Window) window, window == PointerRoot ? RevertToPointerRoot : RevertToParent,
                    CurrentTime);
    XFlush (display);
}
} // namespace hostx11
