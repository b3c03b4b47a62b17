#pragma once

// Real X input and X state for the window tests, on a connection of the test's own. Kept apart
// from the framework's headers: Xlib's macros (KeyPress, None, Bool ...) clash with its names.
#include <cstdint>
#include <set>
#include <vector>

namespace xdriver
{
using WindowId = unsigned long;

struct Area
{
    int x = 0, y = 0, w = 0, h = 0;
};

// Screen pixels as 0xRRGGBB.
struct Shot
{
    Area area;
    std::vector<uint32_t> pixels;

    uint32_t at (int screenX, int screenY) const;
    bool contains (int screenX, int screenY) const;
};

class Session
{
public:
    Session();
    ~Session();

    bool isOpen() const { return display != nullptr; }
    bool hasXTest() const { return xtest; }

    // XTest input at screen positions; each call reaches the server before it returns.
    void moveTo (int x, int y);
    void button (int number, bool down);
    // A key by its keysym name ("Return", "Escape", "a").
    void key (const char* keysymName);

    // A plain top-level window: the host's own.
    WindowId createWindow (Area);
    void setFocus (WindowId);
    WindowId focus();

    bool isSameOrInside (WindowId window, WindowId ancestor);
    std::set<WindowId> mappedTopLevels();
    Area geometry (WindowId);
    Shot grab (Area);

    // A request that must fail (attributes of a window that does not exist), answered before
    // this returns: the X error goes through whatever error handler is installed.
    void provokeError();

private:
    void* display = nullptr;
    bool xtest = false;
    std::vector<WindowId> created;
};

// The process's X error handler, as a host installs it.
namespace errors
{
// Installs a handler that counts the errors it is called with; remembers the one it replaced.
void installCountingHandler();
int countedErrors();

// Whether the installed handler is the counting one (installing it again to find out, then
// putting back what was there).
bool countingHandlerIsInstalled();

// Installs a handler that counts its calls and forwards to the handler it replaced.
void installChainingHandler();
int chainedCalls();

// Puts back the handler that was there before installCountingHandler.
void restoreOriginal();
} // namespace errors
} // namespace xdriver
