/*
 * Drives a real X server for the window tests over a connection of their own: fake pointer and key
 * input through the XTest extension, window creation and focus, window-tree queries, and screen
 * grabs into 0xRRGGBB pixels. Session opens the connection in its constructor. The other methods
 * use that connection without checking it, so callers must test isOpen, and hasXTest before
 * sending input. Windows made by createWindow are remembered and destroyed when the session ends,
 * before the display is closed. The errors functions swap Xlib's process-wide error handler, and
 * provokeError produces an error for them to see.
 */
#include "XDriver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace xdriver
{
namespace
{
// The connection is kept as void* so the header needs no Xlib types; this cast recovers it.
Display* dpy (void* d) { return static_cast<Display*> (d); }
} // namespace

// Returns 0 for points outside the area.
uint32_t Shot::at (int screenX, int screenY) const
{
    if (! contains (screenX, screenY))
        return 0;
    // Row-major index relative to the area's origin; for an area at (10, 20) with w 40, screen
    // point (12, 21) maps to 1 * 40 + 2 = 42.
    return pixels[(size_t) ((screenY - area.y) * area.w + (screenX - area.x))];
}

bool Shot::contains (int screenX, int screenY) const
{
    // Half-open bounds: x may reach area.x + area.w - 1 but not area.x + area.w.
    return screenX >= area.x && screenY >= area.y && screenX < area.x + area.w && screenY < area.y + area.h;
}

Session::Session()
{
    // A null name makes Xlib use the DISPLAY environment variable.
    display = XOpenDisplay (nullptr);
    // On failure display stays null and xtest stays false, which isOpen and hasXTest then report.
    if (display == nullptr)
        return;

    int event = 0, error = 0, major = 0, minor = 0;
    // Only the presence of the extension is kept; the event base, error base and version are
    // discarded.
    xtest = XTestQueryExtension (dpy (display), &event, &error, &major, &minor) != 0;
}

Session::~Session()
{
    if (display == nullptr)
        return;
    // Destroys the windows this session made before the display is closed, since they cannot be
    // reached after XCloseDisplay.
    for (auto w : created)
        XDestroyWindow (dpy (display), w);
    XCloseDisplay (dpy (display));
}

void Session::moveTo (int x, int y)
{
    XTestFakeMotionEvent (dpy (display), DefaultScreen (dpy (display)), x, y, CurrentTime);
    // XSync flushes the request and waits until the server has handled it; False keeps the queued
    // events.
    XSync (dpy (display), False);
}

void Session::button (int number, bool down)
{
    // down selects press or release; a click needs one call with true and one with false.
    XTestFakeButtonEvent (dpy (display), (unsigned int) number, down ? True : False, CurrentTime);
    XSync (dpy (display), False);
}

void Session::key (const char* keysymName)
{
    // The keysym name is looked up against this server's keyboard mapping, so the resulting code
    // depends on the running server.
    const auto code = XKeysymToKeycode (dpy (display), XStringToKeysym (keysymName));
    // Each call sends a press and a release, so a key cannot be held down through this method.
    XTestFakeKeyEvent (dpy (display), code, True, CurrentTime);
    XTestFakeKeyEvent (dpy (display), code, False, CurrentTime);
    XSync (dpy (display), False);
}

WindowId Session::createWindow (Area a)
{
    auto* d = dpy (display);
    const auto screen = DefaultScreen (d);
    // No border, and a white background; the window is a direct child of the root, so it is a
    // top-level window.
    const auto w = XCreateSimpleWindow (d, RootWindow (d, screen), a.x, a.y, (unsigned int) a.w, (unsigned int) a.h, 0,
                                        BlackPixel (d, screen), WhitePixel (d, screen));
    // Key and focus events are selected so that the window behaves like a host window receiving
    // keyboard focus.
    XSelectInput (d, w, KeyPressMask | KeyReleaseMask | FocusChangeMask);
    XStoreName (d, w, "test host");
    XMapWindow (d, w);
    // Syncs after mapping so the window exists on the server before its id is returned and
    // recorded.
    XSync (d, False);
    created.push_back (w);
    return w;
}

void Session::setFocus (WindowId w)
{
    // RevertToParent sends focus to the parent if this window later becomes unviewable.
    XSetInputFocus (dpy (display), w, RevertToParent, CurrentTime);
    XSync (dpy (display), False);
}

WindowId Session::focus()
{
    Window w = 0;
    int revert = 0;
    // The revert mode is read but not returned.
    XGetInputFocus (dpy (display), &w, &revert);
    return w;
}

bool Session::isSameOrInside (WindowId window, WindowId ancestor)
{
    auto* d = dpy (display);
    const auto root = DefaultRootWindow (d);

    // Focus may be None or PointerRoot, which are no windows at all.
    for (Window w = window; w > PointerRoot && w != root;)
    {
        if (w == ancestor)
            return true;

        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        // A failed query, for example on a window already destroyed, ends the walk with false.
        if (XQueryTree (d, w, &rootReturn, &parent, &children, &count) == 0)
            return false;
        // Only the parent is needed, but Xlib allocates the child list, so it must still be freed.
        if (children != nullptr)
            XFree (children);
        w = parent;
    }
    return false;
}

std::set<WindowId> Session::mappedTopLevels()
{
    auto* d = dpy (display);
    std::set<WindowId> result;
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are listed.
    if (XQueryTree (d, DefaultRootWindow (d), &rootReturn, &parent, &children, &count) == 0)
        return result;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes a {};
        // IsViewable requires the window and all its ancestors to be mapped; a child whose
        // attributes cannot be read is left out.
        if (XGetWindowAttributes (d, children[i], &a) != 0 && a.map_state == IsViewable)
            result.insert (children[i]);
    }
    if (children != nullptr)
        XFree (children);
    return result;
}

Area Session::geometry (WindowId w)
{
    auto* d = dpy (display);
    XWindowAttributes a {};
    // An unreadable window yields an all-zero Area.
    if (XGetWindowAttributes (d, w, &a) == 0)
        return {};

    int x = 0, y = 0;
    Window child = 0;
    // Translates the window's own origin into root coordinates; the border is not counted in the
    // size.
    XTranslateCoordinates (d, w, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    return { x, y, a.width, a.height };
}

Shot Session::grab (Area a)
{
    auto* d = dpy (display);
    Shot shot;
    shot.area = a;
    // Reads from the root window, so the shot shows whatever is on screen there, including other
    // windows.
    auto* image = XGetImage (d, DefaultRootWindow (d), a.x, a.y, (unsigned int) a.w, (unsigned int) a.h, AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        // On failure the area is cleared and pixels stay empty, so contains is false everywhere
        // and at returns 0.
        shot.area = {};
        return shot;
    }

    shot.pixels.resize ((size_t) (a.w * a.h));
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            shot.pixels[(size_t) (y * a.w + x)] = (uint32_t) XGetPixel (image, x, y) & 0xFFFFFFu;
    // XGetImage allocates the image, and XDestroyImage frees it.
    XDestroyImage (image);
    return shot;
}

void Session::provokeError()
{
    auto* d = dpy (display);
    XWindowAttributes a {};
    // An ID of this connection's own range that names nothing: BadWindow.
    XGetWindowAttributes (d, (Window) XAllocID (d), &a);
    // The sync makes the server's error arrive, and the handler run, before this returns.
    XSync (d, False);
}

//==============================================================================
namespace errors
{
namespace
{
// Set by installCountingHandler; restoreOriginal puts it back. If installCountingHandler never
// ran, it is null, and Xlib treats a null handler as a request for its default one.
XErrorHandler original = nullptr;
// The handler that installChainingHandler replaced; chainingHandler forwards every error to it.
XErrorHandler belowChain = nullptr;
int counted = 0;
int chained = 0;

int countingHandler (Display*, XErrorEvent*)
{
    ++counted;
    // Returns 0 and swallows the error, so Xlib's default handler, which would end the process, is
    // not reached.
    return 0;
}

int chainingHandler (Display* d, XErrorEvent* e)
{
    ++chained;
    return belowChain != nullptr ? belowChain (d, e) : 0;
}
} // namespace

void installCountingHandler()
{
    original = XSetErrorHandler (countingHandler);
    // The count is reset after the swap, so only errors from now on are counted.
    counted = 0;
}

int countedErrors() { return counted; }

bool countingHandlerIsInstalled()
{
    // XSetErrorHandler returns the handler it replaced, so installing and then re-installing the
    // returned one leaves the state unchanged.
    const auto current = XSetErrorHandler (countingHandler);
    XSetErrorHandler (current);
    return current == countingHandler;
}

void installChainingHandler()
{
    // Installing this after installCountingHandler makes errors pass through both handlers, adding
    // one to each count.
    belowChain = XSetErrorHandler (chainingHandler);
    chained = 0;
}

int chainedCalls() { return chained; }

void restoreOriginal()
{
    XSetErrorHandler (original);
    // Clears the chain so that a leftover chainingHandler has nothing to forward to.
    belowChain = nullptr;
}
} // namespace errors
} // namespace xdriver
