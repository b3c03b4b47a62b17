// The window inside a host's X11 process: the host's X error handler never hears of the window
// look-ups a window manager can race, a click on the panel leaves the keys with the host, and
// forgetting assignments marks the host's project modified.
#include "MenuTestUtil.h"
#include "StateAnnouncements.h"
#include "editor/HostX11.h"

#include <gtest/gtest.h>

#include <functional>

// Last: Xlib's macros would clash with the framework's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace testsupport;

namespace
{
int hostCalls = 0;
int hostHandler (Display*, XErrorEvent*)
{
    ++hostCalls;
    return 0;
}

XErrorHandler chainedPrevious = nullptr;
int chainedCalls = 0;
// Another plug-in's handler, installed after ours and forwarding to it.
int chainedHandler (Display* d, XErrorEvent* e)
{
    ++chainedCalls;
    return chainedPrevious != nullptr ? chainedPrevious (d, e) : 0;
}

XErrorHandler currentHandler()
{
    auto h = XSetErrorHandler (nullptr);
    XSetErrorHandler (h);
    return h;
}

Display* frameworkDisplay()
{
    juce::Desktop::getInstance().getDisplays(); // the framework opens its connection
    return static_cast<Display*> (hostx11::display());
}

// A window id that no longer exists: made and destroyed on a connection of the test's own.
Window vanishedWindow (Display* d)
{
    const auto w = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow (d, w);
    XSync (d, False);
    return w;
}

// What a focus-out does when the window manager has just destroyed the frame it asks about.
void askAboutAVanishedWindow (Display* d, Window w)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (d, w, &root, &parent, &children, &count) != 0 && children != nullptr)
        XFree (children);
    XWindowAttributes attributes;
    XGetWindowAttributes (d, w, &attributes);
    XSync (d, False);
}

class HostErrorHandler : public ::testing::Test
{
protected:
    HostErrorHandler()
    {
        jd = frameworkDisplay();
        own = XOpenDisplay (nullptr);
        if (jd == nullptr || own == nullptr)
            return;
        gone = vanishedWindow (own);
        before = XSetErrorHandler (hostHandler);
        hostCalls = 0;
    }

    ~HostErrorHandler() override
    {
        if (own != nullptr)
        {
            XSetErrorHandler (before);
            XCloseDisplay (own);
        }
    }

    void SetUp() override
    {
        if (jd == nullptr || own == nullptr)
            FAIL() << "needs an X display: set DISPLAY or run under Xvfb";
    }

    // Host handler calls for one race on the framework's connection and one on the test's own.
    std::pair<int, int> raceOnEachConnection()
    {
        hostCalls = 0;
        askAboutAVanishedWindow (jd, gone);
        const int onFramework = hostCalls;
        askAboutAVanishedWindow (own, gone);
        return { onFramework, hostCalls - onFramework };
    }

    ProcessHome home;
    TindermoorProcessor proc;
    Display* jd = nullptr;
    Display* own = nullptr;
    Window gone = 0;
    XErrorHandler before = nullptr;
};
} // namespace

TEST_F (HostErrorHandler, WhileAnEditorIsOpenOnlyTheFrameworksWindowRacesAreDropped)
{
    // No editor: the host hears everything, as before.
    EXPECT_EQ (raceOnEachConnection(), std::make_pair (2, 2));

    {
        TindermoorEditor editor (proc);
        EXPECT_NE (currentHandler(), &hostHandler);
        EXPECT_EQ (raceOnEachConnection(), std::make_pair (0, 2));

        // Other errors on the framework's connection still reach the host: a bad atom.
        hostCalls = 0;
        XGetAtomName (jd, (Atom) 0x7fffffff);
        XSync (jd, False);
        EXPECT_EQ (hostCalls, 1);
    }

    EXPECT_EQ (currentHandler(), &hostHandler);
    EXPECT_EQ (raceOnEachConnection(), std::make_pair (2, 2));
}

TEST_F (HostErrorHandler, TheLastOfTwoEditorsToCloseRestoresTheHostsHandlerInEitherOrder)
{
    for (const bool firstClosesFirst : { true, false })
    {
        auto first = std::make_unique<TindermoorEditor> (proc);
        auto second = std::make_unique<TindermoorEditor> (proc);

        (firstClosesFirst ? first : second).reset();
        EXPECT_EQ (raceOnEachConnection(), std::make_pair (0, 2)) << firstClosesFirst;
        EXPECT_NE (currentHandler(), &hostHandler);

        (firstClosesFirst ? second : first).reset();
        EXPECT_EQ (currentHandler(), &hostHandler) << firstClosesFirst;
        EXPECT_EQ (raceOnEachConnection(), std::make_pair (2, 2)) << firstClosesFirst;
    }
}

TEST_F (HostErrorHandler, TheStandaloneProgramKeepsTheFrameworksOwnHandler)
{
    hostx11::ErrorShield standalone (false);
    EXPECT_EQ (currentHandler(), &hostHandler);
    EXPECT_EQ (raceOnEachConnection(), std::make_pair (2, 2));
}

// Leaves the shield linked into the chain for the rest of the process: CTest runs every test
// in a process of its own.
TEST_F (HostErrorHandler, AHandlerChainedAfterOursKeepsItsPlaceAndOursKeepsForwarding)
{
    auto editor = std::make_unique<TindermoorEditor> (proc);
    chainedPrevious = XSetErrorHandler (chainedHandler);
    chainedCalls = 0;

    editor.reset();
    EXPECT_EQ (currentHandler(), &chainedHandler);
    EXPECT_EQ (raceOnEachConnection(), std::make_pair (2, 2));
    EXPECT_EQ (chainedCalls, 4);

    // A window opened again drops the races once more, without linking itself in twice.
    editor = std::make_unique<TindermoorEditor> (proc);
    EXPECT_EQ (currentHandler(), &chainedHandler);
    EXPECT_EQ (raceOnEachConnection(), std::make_pair (0, 2));
    editor.reset();
    EXPECT_EQ (currentHandler(), &chainedHandler);
}

//==============================================================================
namespace
{
// The editor on the desktop beside a "host" window of its own that holds the X input focus.
class KeysStayWithTheHost : public EditorOnScreen
{
protected:
    KeysStayWithTheHost()
    {
        jd = static_cast<Display*> (hostx11::display());
        if (jd == nullptr)
            return;
        host = XCreateSimpleWindow (jd, DefaultRootWindow (jd), 1000, 900, 100, 50, 0, 0, 0);
        XMapWindow (jd, host);
        XSync (jd, False);
        XSetInputFocus (jd, host, RevertToParent, CurrentTime);
        XSync (jd, False);
    }

    ~KeysStayWithTheHost() override
    {
        if (host != 0)
        {
            XDestroyWindow (jd, host);
            XSync (jd, False);
        }
    }

    void SetUp() override
    {
        if (jd == nullptr)
            FAIL() << "needs an X display: set DISPLAY or run under Xvfb";
    }

    Window window() { return (Window) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle(); }

    // A press and release of a button at a point of a window (the editor's unless said
    // otherwise), as the X server sends them.
    void click (juce::Point<int> at, unsigned int button = Button1, Window target = 0)
    {
        if (target == 0)
            target = window();

        for (const auto type : { ButtonPress, ButtonRelease })
        {
            XEvent e {};
            e.xbutton.type = type;
            e.xbutton.display = jd;
            e.xbutton.window = target;
            e.xbutton.root = DefaultRootWindow (jd);
            e.xbutton.time = CurrentTime;
            e.xbutton.x = e.xbutton.x_root = at.x;
            e.xbutton.y = e.xbutton.y_root = at.y;
            e.xbutton.state = type == ButtonRelease ? (button == Button1 ? Button1Mask : Button3Mask) : 0;
            e.xbutton.button = button;
            e.xbutton.same_screen = True;
            XSendEvent (jd, target, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
            XSync (jd, False);
            runMessageLoop (30);
        }
    }

    Window focus()
    {
        Window w = 0;
        int revertTo = 0;
        XGetInputFocus (jd, &w, &revertTo);
        return w;
    }

    bool editorHasKeyboardFocus() const { return editor->hasKeyboardFocus (true); }

    Display* jd = nullptr;
    Window host = 0;
};
} // namespace

TEST_F (KeysStayWithTheHost, AClickOnAnyKindOfControlTakesNoKeyboardFocus)
{
    ASSERT_EQ (focus(), host);
    const auto onPlate = [] (float x, float y) { return juce::Point<int> (31 + (int) x, 73 + (int) y); };

    const std::pair<const char*, juce::Point<int>> places[] = {
        { "MIX knob", onPlate (267.0f * 0.5f, 343.5f * 0.5f) },
        { "REVERSE button", onPlate (1290.0f * 0.5f, 421.0f * 0.5f) },
        { "division box", onPlate (672.0f, 130.0f) },
        { "TAP", onPlate (764.0f, 130.0f) },
        { "IN STEREO word", onPlate (400.0f, 70.5f) },
        { "preset bar, previous", { 368, 40 } },
        { "preset bar, name", { 482, 40 } },
        { "black margin", { 10, 640 } },
        { "plate, between controls", onPlate (450.0f, 500.0f) },
    };

    for (const auto& [what, at] : places)
    {
        click (at);
        EXPECT_EQ (focus(), host) << what << ": the window took the X input focus";
        EXPECT_FALSE (editorHasKeyboardFocus()) << what << ": "
                                                << juce::Component::getCurrentlyFocusedComponent()->getName();
        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoop (30);
    }
}

TEST_F (KeysStayWithTheHost, TheMidiLearnMenuIsAWindowThatTakesNoFocusEither)
{
    click ({ 31 + 134, 73 + 172 }, Button3); // right-click on MIX
    ASSERT_TRUE (runMessageLoopUntil ([] { return openMenu() != nullptr; })) << "the right-click opened no menu";
    EXPECT_EQ (focus(), host);
    auto* menu = openMenu();
    ASSERT_NE (menu->getPeer(), nullptr);
    const auto menuWindow = (Window) (juce::pointer_sized_uint) menu->getPeer()->getNativeHandle();

    // A real press on the menu's header, which chooses nothing (the menu's window reads the
    // pointer itself, so the pointer goes there).
    const auto header = menu->getScreenBounds().getTopLeft() + juce::Point<int> (menu->getWidth() / 2, 8);
    XTestFakeMotionEvent (jd, -1, header.x, header.y, 0);
    XSync (jd, False);
    Window root = 0, under = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer (jd, DefaultRootWindow (jd), &root, &under, &rx, &ry, &wx, &wy, &mask);
    ASSERT_EQ (under, menuWindow) << "another window covers the menu";

    XTestFakeButtonEvent (jd, 1, True, 0);
    XTestFakeButtonEvent (jd, 1, False, 0);
    XSync (jd, False);
    runMessageLoop (50);
    EXPECT_EQ (focus(), host);

    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoop (30);
    EXPECT_EQ (focus(), host);
    juce::Desktop::setMousePosition ({ 1270, 1015 });
}

TEST_F (KeysStayWithTheHost, ADialogTakesTheKeysAndGivesThemBackWhenItCloses)
{
    editor->savePresetAs();
    auto* dialog = editor->activeDialog.getComponent();
    ASSERT_NE (dialog, nullptr);
    runMessageLoop (30);

    EXPECT_TRUE (dialog->getTextEditor ("name")->hasKeyboardFocus (false));
    EXPECT_TRUE (hostx11::focusIsWithin (*editor->getPeer()));

    // A click on the dialog's own field keeps the keys there.
    click (dialog->getTextEditor ("name")->getScreenBounds().getCentre());
    EXPECT_TRUE (hostx11::focusIsWithin (*editor->getPeer()));

    dialog->triggerButtonClick ("Cancel");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor->activeDialog == nullptr; }));
    EXPECT_EQ (focus(), host);

    // And the panel refuses the focus again.
    click ({ 10, 640 });
    EXPECT_EQ (focus(), host);
}

//==============================================================================
TEST_F (EditorOnScreen, ForgettingAssignmentsFromTheMidiMenuIsAnnounced)
{
    StateAnnouncements ear;
    proc.addListener (&ear);
    const int mix = MidiMenu::targetFor (proc.midi, "mix");

    struct Case
    {
        const char* what;
        int downs; // learn, forget, forget all
        int announcements;
    };
    const Case cases[] = { { "forget", 2, 1 }, { "forget all", 3, 1 }, { "learn (arming only)", 1, 0 } };

    for (const auto& c : cases)
    {
        proc.midi.ccMap[7] = mix;
        proc.midi.learnTarget = -1;
        ear.count = 0;

        editor->showMidiMenu ("mix");
        auto* menu = openMenu();
        ASSERT_NE (menu, nullptr) << c.what;
        chooseItem (*menu, c.downs);
        runMessageLoopUntil ([&] { return openMenu() == nullptr; });
        runMessageLoop (300);

        EXPECT_EQ (ear.count, c.announcements) << c.what;
    }

    proc.removeListener (&ear);
}
