#include "editor/PluginEditor.h"
#include "editor/Fonts.h"
#include "editor/LookAndFeels.h"
#include "editor/Palette.h"
#include "editor/PresetBar.h"
#include "processor/PluginProcessor.h"
#include "EditorTestUtil.h"
#include "../processor/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <vector>

using namespace testsupport;
using LnF = TindermoorLookAndFeel;

// The editor drawn at known states, at display scale 2, with a few pixels checked against the
// layout's positions and the palette. With $TINDERMOOR_RENDER_DIR set (scripts/screenshot) the
// pictures are written there as PNG files.
namespace
{
constexpr float scale = 2.0f;

// Plate coordinates to window coordinates.
juce::Point<float> onPlate (float x, float y) { return { 31.0f + x, 73.0f + y }; }
juce::Rectangle<float> onPlate (float x, float y, float w, float h) { return { 31.0f + x, 73.0f + y, w, h }; }

// The marker's centre for the initial threshold 0.03: 543 + 227.5 x (20 log10 0.03 + 60) / 60.
const auto markerCentre = onPlate (655.01f, 64.5f);
// The MIX knob's highlight: a circle of diameter 102 around (133.5, 171.75), 2.5 wide.
const auto mixRingRight = onPlate (133.5f + 51.0f + 0.1f, 171.75f + 0.05f);
const auto mixRingTop = onPlate (133.5f + 0.1f, 171.75f - 51.0f + 0.05f);
// Value boxes of MIX and TEMPO; the status line above the meter; the BPM text right of the meter.
const auto mixValue = onPlate (70.25f, 227.25f, 132.0f, 16.0f);
const auto tempoValue = onPlate (203.25f, 227.25f, 132.0f, 16.0f);
const auto statusLine = onPlate (575.0f, 40.0f, 285.0f, 13.0f);
const auto bpmText = onPlate (772.0f, 55.0f, 88.0f, 24.0f);

struct SnapshotRig
{
    TempHome home;
    TindermoorProcessor proc;
    std::unique_ptr<TindermoorEditor> editor = std::make_unique<TindermoorEditor> (proc);

    template <class T>
    T* child() const
    {
        for (auto* c : editor->getChildren())
            if (auto* t = dynamic_cast<T*> (c))
                return t;
        return nullptr;
    }

    PresetBar& presetBar() const { return *child<PresetBar>(); }
};

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Whether any pixel of a window rectangle is within `tolerance` of the colour.
bool anyPixelNear (const juce::Image& image, juce::Rectangle<float> area, juce::Colour colour, int tolerance)
{
    const auto r = (area * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                return true;
    return false;
}

struct PixelCheck
{
    const char* what;
    juce::Point<float> at; // window units
    juce::Colour colour;
};

struct AreaCheck
{
    const char* what;
    juce::Rectangle<float> area; // window units
    juce::Colour colour;
    int tolerance;
    bool present;
};

// The asterisk of the preset bar's " *" mark: the last glyph of the name block, which is
// centred in the name zone (384, 27, 196, 26) together with its 8-pixel gap and 6-pixel triangle.
juce::Rectangle<float> modifiedMark (const juce::String& text)
{
    const auto font = uiFont (12.0f, 0.12f);
    const auto w = glyphStringBounds (font, text).getWidth();
    const auto star = glyphStringBounds (font, "*").getWidth();
    const auto right = 482.0f - (w + 14.0f) * 0.5f + w;
    return { right - star - 1.0f, 27.0f, star + 2.0f, 26.0f };
}

struct Snapshot
{
    const char* name;
    std::function<void (SnapshotRig&)> before;   // state set before the timer ticks
    std::function<void (SnapshotRig&)> after;    // after them (menus)
    std::vector<PixelCheck> pixels;
    std::vector<AreaCheck> areas;
    std::function<void (SnapshotRig&, const juce::Image&)> more; // checks that need the live editor
};

void PrintTo (const Snapshot& s, std::ostream* os) { *os << s.name; }

const juce::Colour white = juce::Colours::white;

std::vector<Snapshot> snapshots()
{
    return {
        { "defaults", {}, {},
          { { "threshold marker", markerCentre, white } },
          { { "MIX value text", mixValue, LnF::valueText, 2, true },
            { "TEMPO value text", tempoValue, LnF::valueText, 2, true },
            { "BPM text", bpmText, LnF::bpmYellow, 6, true },
            { "no status text", statusLine, LnF::bpmYellow, 10, false },
            { "no highlight", { mixRingRight.x - 1, mixRingRight.y - 1, 2, 2 }, LnF::yellow, 8, false } } },

        { "capture_pending", [] (SnapshotRig& r) { r.proc.capturePending = true; }, {},
          { { "threshold marker while a capture is pending", markerCentre, LnF::red } },
          {} },

        { "host_tempo_locked",
          [] (SnapshotRig& r)
          {
              r.proc.syncState = 3;
              r.proc.effectiveBpm = 120.5f;
          },
          {},
          {},
          { { "status line SYNC: LOCKED TO GRID", statusLine, LnF::bpmYellow, 6, true },
            { "TEMPO value text dimmed to 0.4", tempoValue, LnF::valueText, 0x30, false },
            { "MIX value text at full strength", mixValue, LnF::valueText, 2, true } } },

        { "learn_armed_mix", [] (SnapshotRig& r) { r.proc.midi.learnTarget = targetIndex (r.proc, "mix"); }, {},
          { { "highlight ring, right", mixRingRight, LnF::yellow }, { "highlight ring, top", mixRingTop, LnF::yellow } },
          { { "status line MIDI LEARN: MIX - MOVE A CONTROL", statusLine, LnF::bpmYellow, 6, true } } },

        { "modified_user_preset",
          [] (SnapshotRig& r)
          {
              ASSERT_TRUE (r.proc.presets.saveUser ("Night Drive"));
              auto& mix = param (r.proc, "mix");
              mix.setValueNotifyingHost (mix.getValue() > 0.5f ? 0.1f : 0.9f);
          },
          {},
          {},
          { { "modified mark", modifiedMark ("NIGHT DRIVE *"), juce::Colours::black.overlaidWith (uiCream.withAlpha (0.91f)),
              14, true } },
          [] (SnapshotRig& r, const juce::Image&) { EXPECT_EQ (r.presetBar().text, "NIGHT DRIVE *"); } },

        { "preset_menu_open", {}, [] (SnapshotRig& r) { r.presetBar().onOpenList(); },
          {},
          {},
          [] (SnapshotRig& r, const juce::Image& image)
          {
              // A child of the editor under the preset box (352, 27, 260, 26), at least as wide.
              juce::Component* menu = nullptr;
              for (auto* c : r.editor->getChildren())
                  if (c != r.child<PresetBar>() && c->getBounds() != juce::Rectangle<int> (31, 73, 903, 558))
                      menu = c;
              ASSERT_NE (menu, nullptr);
              EXPECT_EQ (menu->getX(), 352);
              EXPECT_GE (menu->getY(), 53);
              EXPECT_GE (menu->getWidth(), 260);
              EXPECT_TRUE (anyPixelNear (image, menu->getBounds().toFloat(), uiAccent, 2)) << "tick of the loaded preset";
              juce::PopupMenu::dismissAllActiveMenus();
          } },
    };
}

class EditorSnapshot : public ::testing::TestWithParam<Snapshot>
{
};
} // namespace

TEST_P (EditorSnapshot, KeyPixels)
{
    const auto& shot = GetParam();
    SnapshotRig rig;
    if (shot.before)
        shot.before (rig);
    rig.editor->timerCallback();
    rig.editor->timerCallback();
    if (shot.after)
        shot.after (rig);

    const auto image = renderComponent (*rig.editor, scale);
    if (juce::SystemStats::getEnvironmentVariable ("TINDERMOOR_RENDER_DIR", {}).isNotEmpty())
        saveRender (image, shot.name);

    for (const auto& p : shot.pixels)
    {
        const auto seen = pixelAt (image, scale, p.at);
        EXPECT_TRUE (near (seen, p.colour, 2)) << p.what << ": " << seen.toDisplayString (true) << ", expected "
                                               << p.colour.toDisplayString (true);
    }
    for (const auto& a : shot.areas)
        EXPECT_EQ (anyPixelNear (image, a.area, a.colour, a.tolerance), a.present) << a.what;
    if (shot.more)
        shot.more (rig, image);
}

INSTANTIATE_TEST_SUITE_P (States, EditorSnapshot, ::testing::ValuesIn (snapshots()),
                          [] (const auto& info) { return std::string (info.param.name); });
