#pragma once

namespace juce
{
class ComponentPeer;
}

// What the plug-in window needs from X11 while it lives inside a host's process. The host owns
// the process: its X error handler, its keyboard focus. Message thread only: Xlib's handler
// slot is process-wide and not thread-safe.
namespace hostx11
{
// Whether this process is a host that loaded us, rather than our own standalone program (which
// has the framework's own error handler and its own window).
bool inHost();

// Held by every open editor inside a host. The first one installs a chaining X error handler:
// errors that a window manager can cause on the framework's own X connection by destroying a
// window it is asking about (BadWindow, and BadDrawable / BadMatch on the same requests) are
// dropped; everything else goes to the handler installed before, unchanged. The last one puts
// that handler back, unless someone installed another after ours: then ours stays in the chain,
// forwarding everything, and the module pins itself in memory so that chain never calls into
// unloaded code. Does nothing in the standalone program.
class ErrorShield
{
public:
    ErrorShield();
    explicit ErrorShield (bool activeInThisProcess);
    ~ErrorShield();

    ErrorShield (const ErrorShield&) = delete;
    ErrorShield& operator= (const ErrorShield&) = delete;

private:
    bool active;
};

// A click on a framework window makes it grab the X input focus, which takes the keys (the
// space bar, the host's shortcuts) away from the host. With `refuse`, the window's grabs carry
// a timestamp older than any focus change, so the X server ignores them; without, the window
// can take the focus again (a dialog with a text field needs it).
void refuseClickFocus (juce::ComponentPeer&, bool refuse);

// The framework's own X connection (a Display*), or null before it opened one.
void* display();

// The X window that has the input focus (0 for none), whether it lies inside the peer's window,
// and handing the focus to a window that had it before.
unsigned long inputFocus();
bool focusIsWithin (juce::ComponentPeer&);
void giveFocusTo (unsigned long window);
} // namespace hostx11
