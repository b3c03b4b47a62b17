// The built Tindermoor.vst3's window, opened the way a Linux host opens it and worked with real X
// input (XTest) on an X display of the test's own: what the host hears of state changes, where
// the keyboard focus goes, and what becomes of the process's X error handler.
#include "MessageLoop.h"
#include "StateAnnouncements.h"
#include "TestDisplay.h"
#include "XDriver.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
using xdriver::Area;
using xdriver::Shot;
using xdriver::WindowId;
using Pt = juce::Point<int>;
using testsupport::runMessageLoop;
using testsupport::runMessageLoopUntil;

//==============================================================================
// Positions in the 965 x 663 plug-in window, from the editor's layout: the plate at (31, 73),
// knob and button centres in artwork pixels (twice the plate's).
Pt onPlate (float artX, float artY) { return { 31 + juce::roundToInt (artX * 0.5f), 73 + juce::roundToInt (artY * 0.5f) }; }

const Pt mixKnob = onPlate (267.0f, 343.5f);
const Pt dryInFxButton = onPlate (1290.0f, 340.0f);
const Pt divisionBox { 31 + 631 + 41, 73 + 116 + 14 };
const Pt tapButton { 31 + 723 + 41, 73 + 116 + 14 };
const Pt outMonoWord = onPlate (965.0f + 30.5f, 109.0f + 10.0f);
// The preset box: 260 x 26 at the bottom of the 300 x 40 bar at (332, 14); 32-pixel chevrons.
const Pt presetPrevious { 352 + 16, 27 + 13 };
const Pt presetName { 482, 27 + 13 };
const Pt presetNext { 612 - 16, 27 + 13 };
const Pt blackMargin { 10, 646 };
// A point of the purple panel, to see that the plug-in has drawn.
const Pt purplePanel { 418, 460 };

// The preset list as its look-and-feel sizes it (scale 1.15): a 6-pixel border, 20-pixel rows,
// 10-pixel separators and headers half as tall again as a row (the framework's rule). From the
// top: "Factory", ten factory presets, separator, "My Presets", the user rows (at least
// "None saved yet"), separator, then the tools Save As, Rename, Delete, Show Preset Folder.
int presetMenuHeight (int userRows) { return 6 + 30 + 200 + 10 + 30 + 20 * userRows + 10 + 80 + 6; }
int presetToolCentre (int userRows, int tool) { return 6 + 30 + 200 + 10 + 30 + 20 * userRows + 10 + 20 * tool + 10; }
enum PresetTool { saveAsTool = 0, renameTool = 1, deleteTool = 2 };

// The MIDI-learn menu in the framework's default look: a 2-pixel border, 22-pixel rows (a
// 17-pixel font times 1.3), a 33-pixel header, 10-pixel separators. Header, learn, forget,
// separator, forget all.
constexpr int midiMenuHeight = 2 + 33 + 22 + 22 + 10 + 22 + 2;
constexpr int midiLearnCentre = 2 + 33 + 11;
constexpr int midiForgetCentre = 2 + 33 + 22 + 11;

//==============================================================================
juce::String bundlePath()
{
    return juce::File (TINDERMOOR_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
}

uint32_t hashedId (const char* id)
{
    uint32_t h = 0;
    for (; *id != 0; ++id)
        h = 31u * h + (uint8_t) *id;
    return h & 0x7fffffffu;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const char* id)
{
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == juce::String (hashedId (id)))
                return p;
    return nullptr;
}

juce::File presetFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Brindlewick Audio/Tindermoor/Presets")
        .getChildFile (name + ".zpreset");
}

int channelDistance (uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        d = std::max (d, std::abs ((int) ((a >> shift) & 0xFF) - (int) ((b >> shift) & 0xFF)));
    return d;
}

// The box of what changed between two grabs of one area: the rows and columns where at least
// `minChanged` pixels differ, so a hover glow somewhere else does not count.
Area changedBox (const Shot& before, const Shot& after, int minChanged)
{
    const auto& a = before.area;
    std::vector<int> rows ((size_t) a.h), columns ((size_t) a.w);
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            if (channelDistance (before.pixels[(size_t) (y * a.w + x)], after.pixels[(size_t) (y * a.w + x)]) > 2)
            {
                ++rows[(size_t) y];
                ++columns[(size_t) x];
            }

    const auto span = [minChanged] (const std::vector<int>& counts, int& first, int& last)
    {
        first = -1;
        last = -1;
        for (int i = 0; i < (int) counts.size(); ++i)
            if (counts[(size_t) i] >= minChanged)
            {
                if (first < 0)
                    first = i;
                last = i;
            }
    };

    int top, bottom, left, right;
    span (rows, top, bottom);
    span (columns, left, right);
    if (top < 0 || left < 0)
        return {};
    return { a.x + left, a.y + top, right - left + 1, bottom - top + 1 };
}

//==============================================================================
// The plug-in, its window on the desktop at a known place, and a plain X window of the host's
// own that holds the keyboard focus, as a host's main window does.
struct HostedWindow : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (x.isOpen()) << "no X display";
        ASSERT_TRUE (x.hasXTest()) << "the X server has no XTest extension";

        // The host's own windowing is up before anything below looks at the X error handler.
        juce::Desktop::getInstance().getDisplays();

        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Brindlewick Audio").deleteRecursively();

        hostWindow = x.createWindow ({ 1030, 760, 240, 240 });

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundlePath());
        ASSERT_EQ (types.size(), 1) << bundlePath();
        juce::String error;
        plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->addListener (&heard);
    }

    void TearDown() override
    {
        closeEditor();
        if (plugin != nullptr)
            plugin->removeListener (&heard);
        plugin.reset();
        runMessageLoop (50);
        if (errorsTouched)
            xdriver::errors::restoreOriginal();
    }

    void openEditor()
    {
        editor.reset (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);

        ASSERT_TRUE (runMessageLoopUntil ([this] { return editor->getWidth() == 965 && editor->getHeight() == 663; }, 3000))
            << "the window is " << editor->getWidth() << " x " << editor->getHeight();

        const auto drawn = runMessageLoopUntil (
            [this]
            {
                const auto p = screen (purplePanel);
                const auto c = x.grab ({ p.x, p.y, 1, 1 }).at (p.x, p.y);
                const int r = (int) (c >> 16) & 0xFF, g = (int) (c >> 8) & 0xFF, b = (int) c & 0xFF;
                return r > g + 20 && b > g + 20;
            },
            5000);
        ASSERT_TRUE (drawn) << "the plug-in did not draw its panel";

        x.setFocus (hostWindow);
        runMessageLoop (100);
    }

    void closeEditor()
    {
        editor.reset();
        runMessageLoop (100);
    }

    WindowId editorWindow() { return (WindowId) editor->getPeer()->getNativeHandle(); }

    Pt screen (Pt inWindow) { return editor->getScreenPosition() + inWindow; }

    void clickAtScreen (Pt p, int button = 1)
    {
        x.moveTo (p.x, p.y);
        runMessageLoop (80);
        x.button (button, true);
        runMessageLoop (60);
        x.button (button, false);
        runMessageLoop (150);
    }

    void click (Pt inWindow, int button = 1) { clickAtScreen (screen (inWindow), button); }

    // The pointer off every window, so no hover glow changes what a grab shows.
    void parkPointer()
    {
        x.moveTo (1275, 5);
        runMessageLoop (80);
    }

    Shot grabWindow (int top = 0) { return x.grab ({ screen ({ 0, top }).x, screen ({ 0, top }).y, 965, 663 - top }); }

    // A right-click on the MIX knob and the menu window that it opens.
    Area openMixMidiMenu()
    {
        const auto before = x.mappedTopLevels();
        click (mixKnob, 3);

        WindowId menu = 0;
        runMessageLoopUntil (
            [&]
            {
                long largest = 0;
                for (auto w : x.mappedTopLevels())
                    if (before.count (w) == 0)
                        if (const auto g = x.geometry (w); (long) g.w * g.h > largest)
                        {
                            largest = (long) g.w * g.h;
                            menu = w;
                        }
                return menu != 0;
            },
            2000);
        if (menu == 0)
            return {};

        // A menu ignores releases in its first quarter second.
        runMessageLoop (350);
        return x.geometry (menu);
    }

    // Opens the preset list from the middle of the bar; returns where it is on the screen.
    Area openPresetMenu()
    {
        parkPointer();
        // The list opens right under the preset box, whose hover glow ends above row 53.
        const auto clean = grabWindow (53);
        click (presetName);
        Area box;
        runMessageLoopUntil ([&] { box = changedBox (clean, grabWindow (53), 100); return box.h > 100; }, 2000);
        runMessageLoop (350);
        return box;
    }

    void choosePresetTool (const Area& menu, int userRows, PresetTool tool)
    {
        clickAtScreen ({ menu.x + menu.w / 2, menu.y + presetToolCentre (userRows, tool) });
        parkPointer();
    }

    // Chooses a tool of the preset list (one user row listed); returns the dialog it opened,
    // or an empty area when the list or the dialog did not show as expected.
    Area openPresetDialog (PresetTool tool)
    {
        parkPointer();
        const auto clean = grabWindow (56);
        const auto menu = openPresetMenu();
        EXPECT_EQ (menu.h, presetMenuHeight (1)) << "the preset list did not open where and as tall as expected";
        if (menu.h != presetMenuHeight (1))
            return {};
        choosePresetTool (menu, 1, tool);
        return waitForDialog (clean);
    }

    // The dialog that opened over `clean` (a grab taken before the menu opened): what changed,
    // centred in the window as the editor places its dialogs (a closing menu is not).
    Area waitForDialog (const Shot& clean)
    {
        const auto centre = screen ({ 965 / 2, 663 / 2 });
        Area box;
        const auto found = runMessageLoopUntil (
            [&]
            {
                box = changedBox (clean, grabWindow (56), 60);
                return box.h > 60 && std::abs (box.x + box.w / 2 - centre.x) <= 3 && std::abs (box.y + box.h / 2 - centre.y) <= 3;
            },
            2000);
        runMessageLoop (100);
        return found ? box : Area();
    }

    void type (const char* lowercaseText)
    {
        for (const char* c = lowercaseText; *c != 0; ++c)
        {
            const char name[] = { *c, 0 };
            x.key (name);
            runMessageLoop (20);
        }
    }

    // Plays one block through the hosted plug-in with a controller change on channel 1.
    void playController (int number, int value)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0);
        plugin->processBlock (buffer, midi);
        juce::MidiBuffer none;
        buffer.clear();
        plugin->processBlock (buffer, none);
    }

    // Lets announcements in flight arrive, then starts a fresh record.
    void freshRecord()
    {
        runMessageLoop (500);
        heard.count = 0;
    }

    // Waits for the first announcement and the ones that follow close behind it.
    int announcements()
    {
        runMessageLoopUntil ([this] { return heard.count > 0; }, 1500);
        runMessageLoop (500);
        return heard.count;
    }

    xdriver::Session x;
    WindowId hostWindow = 0;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    testsupport::StateAnnouncements heard;
    bool errorsTouched = false;
};

// A host that sets up its X error handler as it starts, before it loads any plug-in.
struct HostWithErrorHandler : HostedWindow
{
    void SetUp() override
    {
        juce::Desktop::getInstance().getDisplays();
        xdriver::errors::installCountingHandler();
        errorsTouched = true;
        HostedWindow::SetUp();
    }
};

// Finds the confirm button of a two-button dialog: the left of the two button fills
// (0x24221F, the preset look's button colour) on the lowest row that crosses both.
Pt confirmButtonIn (const Shot& shot, const Area& dialog)
{
    for (int y = dialog.y + dialog.h - 3; y > dialog.y + dialog.h / 2; --y)
    {
        std::vector<std::pair<int, int>> runs;
        int start = -1;
        for (int x = dialog.x; x <= dialog.x + dialog.w; ++x)
        {
            const bool fill = x < dialog.x + dialog.w && channelDistance (shot.at (x, y), 0x24221Fu) <= 10;
            if (fill && start < 0)
                start = x;
            if (! fill && start >= 0)
            {
                if (x - start >= 20)
                    runs.push_back ({ start, x });
                start = -1;
            }
        }
        if (runs.size() == 2)
            return { (runs[0].first + runs[0].second) / 2, y };
    }
    return {};
}
} // namespace

//==============================================================================
// The host's modified mark: a change of state that moves no parameter is announced to the host.

TEST_F (HostedWindow, SavingRenamingAndDeletingAPresetAreAnnouncedToTheHost)
{
    openEditor();
    ASSERT_FALSE (HasFatalFailure());

    {
        SCOPED_TRACE ("save as a new name");
        freshRecord();
        ASSERT_GT (openPresetDialog (saveAsTool).h, 60) << "no Save dialog";
        type ("ember");
        x.key ("Return");
        ASSERT_TRUE (runMessageLoopUntil ([] { return presetFile ("ember").existsAsFile(); }, 2000))
            << "the typed name did not reach the Save dialog";
        EXPECT_GE (announcements(), 1);
    }
    {
        SCOPED_TRACE ("rename the loaded user preset");
        freshRecord();
        ASSERT_GT (openPresetDialog (renameTool).h, 60) << "no Rename dialog";
        type ("cinder");
        x.key ("Return");
        ASSERT_TRUE (runMessageLoopUntil ([] { return presetFile ("cinder").existsAsFile(); }, 2000)) << "not renamed";
        EXPECT_FALSE (presetFile ("ember").exists());
        EXPECT_GE (announcements(), 1);
    }
    {
        SCOPED_TRACE ("delete it");
        freshRecord();
        const auto dialog = openPresetDialog (deleteTool);
        ASSERT_GT (dialog.h, 60) << "no Delete dialog";
        const auto confirm = confirmButtonIn (x.grab (dialog), dialog);
        ASSERT_NE (confirm, Pt()) << "no Delete button found in the dialog";
        clickAtScreen (confirm);
        parkPointer();
        ASSERT_TRUE (runMessageLoopUntil ([] { return ! presetFile ("cinder").exists(); }, 2000)) << "not deleted";
        EXPECT_GE (announcements(), 1);
    }
}

TEST_F (HostedWindow, AMidiLearnAndForgettingItAreAnnouncedToTheHost)
{
    plugin->prepareToPlay (48000.0, 512);
    openEditor();
    ASSERT_FALSE (HasFatalFailure());
    auto* mix = findParameter (*plugin, "mix");
    ASSERT_NE (mix, nullptr);

    {
        SCOPED_TRACE ("learn CC 7 on MIX");
        freshRecord();
        const auto menu = openMixMidiMenu();
        ASSERT_EQ (menu.h, midiMenuHeight) << "no MIDI menu of the expected height opened on a right-click of MIX";
        clickAtScreen ({ menu.x + menu.w / 2, menu.y + midiLearnCentre });
        parkPointer();
        playController (7, 64);
        EXPECT_GE (announcements(), 1);

        playController (7, 127);
        runMessageLoop (100);
        ASSERT_NEAR (mix->getValue(), 1.0f, 1.0e-3f) << "CC 7 was not learnt for MIX";
    }
    {
        SCOPED_TRACE ("forget it");
        freshRecord();
        const auto menu = openMixMidiMenu();
        ASSERT_EQ (menu.h, midiMenuHeight);
        clickAtScreen ({ menu.x + menu.w / 2, menu.y + midiForgetCentre });
        parkPointer();
        EXPECT_GE (announcements(), 1);

        playController (7, 0);
        runMessageLoop (100);
        EXPECT_NEAR (mix->getValue(), 1.0f, 1.0e-3f) << "CC 7 still moves MIX";
    }
    plugin->releaseResources();
}

TEST_F (HostedWindow, SavingTheStateAloneIsNotAnnounced)
{
    openEditor();
    ASSERT_FALSE (HasFatalFailure());
    freshRecord();
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);
    runMessageLoop (600);
    EXPECT_EQ (heard.count, 0);
}

//==============================================================================
// Keyboard focus stays with the host's window when the plug-in's controls are clicked.

TEST_F (HostedWindow, ClicksOnTheControlsLeaveTheKeyboardFocusWithTheHost)
{
    openEditor();
    ASSERT_FALSE (HasFatalFailure());

    // What shows that the click landed: nothing to see, a parameter moved (a toggle, a
    // choice, a preset loaded), a menu window opened, the preset list opened inside the window.
    enum Landed { unseen, parameterMoved, menuWindowOpened, presetListOpened };
    struct Target
    {
        const char* what;
        Pt where;
        Landed landed;
    };
    const Target targets[] = {
        { "MIX knob", mixKnob, unseen },
        { "DRY IN FX button", dryInFxButton, parameterMoved },
        { "division box", divisionBox, menuWindowOpened },
        { "TAP", tapButton, unseen },
        { "OUT MONO word", outMonoWord, parameterMoved },
        { "previous preset chevron", presetPrevious, parameterMoved },
        { "next preset chevron", presetNext, parameterMoved },
        { "preset name", presetName, presetListOpened },
        { "black margin", blackMargin, unseen },
    };

    const auto values = [this]
    {
        std::vector<float> v;
        for (auto* p : plugin->getParameters())
            v.push_back (p->getValue());
        return v;
    };

    for (const auto& t : targets)
    {
        SCOPED_TRACE (t.what);
        x.setFocus (hostWindow);
        parkPointer();
        const auto windowsBefore = x.mappedTopLevels();
        const auto valuesBefore = values();
        const auto clean = grabWindow (53);

        click (t.where);
        runMessageLoop (200);
        const auto focus = x.focus();
        EXPECT_EQ (focus, hostWindow) << "focus went to window 0x" << std::hex << focus
                                      << (x.isSameOrInside (focus, editorWindow()) ? " inside the plug-in's window" : "");

        switch (t.landed)
        {
            case parameterMoved: EXPECT_NE (values(), valuesBefore) << "the click did not land"; break;
            case menuWindowOpened: EXPECT_GT (x.mappedTopLevels().size(), windowsBefore.size()) << "no menu opened"; break;
            case presetListOpened: EXPECT_GT (changedBox (clean, grabWindow (53), 100).h, 100) << "no list opened"; break;
            case unseen: break;
        }

        // Keys would go to the host: a menu that opened is closed by a click beside it.
        click (blackMargin);
        runMessageLoop (100);
    }
}

TEST_F (HostedWindow, TheSaveDialogsNameFieldTakesTheKeyboard)
{
    openEditor();
    ASSERT_FALSE (HasFatalFailure());

    ASSERT_GT (openPresetDialog (saveAsTool).h, 60) << "no Save dialog";

    const auto focus = x.focus();
    EXPECT_TRUE (x.isSameOrInside (focus, editorWindow())) << "focus is on window 0x" << std::hex << focus;

    type ("ember");
    x.key ("Return");
    EXPECT_TRUE (runMessageLoopUntil ([] { return presetFile ("ember").existsAsFile(); }, 2000)) << "typing did not reach the name field";

    // Closed, the dialog hands the keys back.
    runMessageLoop (300);
    EXPECT_EQ (x.focus(), hostWindow);
}

//==============================================================================
// The X error handler: the host's is back when the window closes, errors reach it meanwhile,
// and a handler chained over the plug-in's keeps working after the plug-in is gone.

TEST_F (HostWithErrorHandler, TheHostsXErrorHandlerIsBackOnceTheWindowCloses)
{
    openEditor();
    ASSERT_FALSE (HasFatalFailure());

    const int before = xdriver::errors::countedErrors();
    x.provokeError();
    EXPECT_GT (xdriver::errors::countedErrors(), before) << "an X error while the window is open did not reach the host's handler";

    closeEditor();
    EXPECT_TRUE (xdriver::errors::countingHandlerIsInstalled());
}

TEST_F (HostWithErrorHandler, AHandlerChainedOverThePluginsStillWorksOnceThePluginIsGone)
{
    openEditor();
    ASSERT_FALSE (HasFatalFailure());
    xdriver::errors::installChainingHandler();

    closeEditor();
    plugin->removeListener (&heard);
    plugin.reset();
    runMessageLoop (300);

    const int before = xdriver::errors::countedErrors();
    x.provokeError();
    EXPECT_GE (xdriver::errors::chainedCalls(), 1) << "the chained handler is no longer installed";
    EXPECT_GT (xdriver::errors::countedErrors(), before) << "the error did not come through to the host's handler";

    void* module = dlopen (TINDERMOOR_VST3_BINARY, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE (module, nullptr) << "the module was unloaded while its error handler is still in the chain";
    if (module != nullptr)
        dlclose (module);
}

//==============================================================================
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::puts ("needs an X display: set DISPLAY or run it through ctest, which lends it an Xvfb of its own");
        return 1;
    }

    // Presets are written under ~/Documents: a home of this process alone.
    char home[] = "/tmp/tindermoor-window-test-XXXXXX";
    if (mkdtemp (home) == nullptr)
    {
        std::perror ("mkdtemp");
        return 1;
    }
    setenv ("HOME", home, 1);
    const auto config = std::string (home) + "/.config";
    setenv ("XDG_CONFIG_HOME", config.c_str(), 1);

    testsupport::prepareTestDisplay();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        juce::File (home).deleteRecursively();
    }
    return result;
}
