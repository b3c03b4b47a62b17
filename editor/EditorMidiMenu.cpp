/*
 * Finds where each MIDI-learnable control sits on the plate, rings the control whose learn is
 * armed, and opens the menu for one control. learnArea maps a parameter ID to a plate rectangle: a
 * square around a knob or round button, the bounds of the division box, TAP or the mode words
 * widened by 2 pixels, or an empty rectangle. paintPlateOver uses that rectangle to draw the
 * yellow ring, and showMidiMenu uses it to anchor the menu. The chosen item is carried out later,
 * in the menu's asynchronous callback.
 */
#include "PluginEditor.h"

#include "EditorMenus.h"
#include "processor/PluginProcessor.h"

juce::Rectangle<float> TindermoorEditor::learnArea (const juce::String& controlId) const
{
    if (const auto k = knobById.find (controlId); k != knobById.end())
    {
        // The size class is clamped to 0..2 before it indexes the radius table. The square is the
        // diameter plus 5 pixels on each side, so a radius of 30 gives a 70-pixel side.
        const auto radius = TindermoorLookAndFeel::knobRadius[juce::jlimit (0, 2, (int) k->second->sizeClass)];
        const auto side = 2.0f * (radius + 5.0f);
        return juce::Rectangle<float> (side, side).withCentre (k->second->centre);
    }

    // The centre is relative to the button, so the button's position is added to bring it into
    // plate coordinates.
    if (const auto b = roundById.find (controlId); b != roundById.end())
        return juce::Rectangle<float> (40.0f, 40.0f).withCentre (b->second->getPosition().toFloat() + b->second->centre);

    const auto around = [] (juce::Rectangle<int> r) { return r.toFloat().expanded (2.0f); };

    if (controlId == "division")
        return around (divisionBox.getBounds());
    if (controlId == "tap")
        return around (tapButton.getBounds());
    if (controlId == "inMode")
        return around (inMonoWord.getBounds().getUnion (inStereoWord.getBounds()));
    if (controlId == "outMode")
        return around (outMonoWord.getBounds().getUnion (outStereoWord.getBounds()));

    // An unknown ID gives an empty rectangle, which paintPlateOver skips.
    return {};
}

void TindermoorEditor::paintPlateOver (juce::Graphics& g)
{
    // -1, or any index past the end, means no learn is armed, so nothing is drawn.
    const int t = proc.midi.learnTarget.load();
    if (t < 0 || t >= (int) proc.midi.targets.size())
        return;

    const auto& id = proc.midi.targets[(size_t) t].paramId;
    const auto r = learnArea (id);
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;

    g.setColour (TindermoorLookAndFeel::yellow);

    // Knobs and round buttons get an ellipse that follows their shape; the box, button and word
    // areas get a rounded rectangle.
    if (knobById.count (id) > 0 || roundById.count (id) > 0)
        g.drawEllipse (r, 2.5f);
    else
        g.drawRoundedRectangle (r, 5.0f, 2.5f);
}

void TindermoorEditor::showMidiMenu (const juce::String& controlId)
{
    // A control without a MIDI target has no menu.
    const int target = MidiMenu::targetFor (proc.midi, controlId);
    if (target < 0)
        return;

    // No look-and-feel and no parent: the framework's own menu, in a window of its own.
    auto menu = MidiMenu::build (proc.midi, target);
    // The learn area is in plate coordinates, but the menu wants a screen rectangle, so it is
    // rounded out to whole pixels first.
    const auto area = plate.localAreaToGlobal (learnArea (controlId).getSmallestIntegerContainer());

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (area),
                        [safe = juce::Component::SafePointer<TindermoorEditor> (this), target] (int result)
                        {
                            // The SafePointer makes a menu answered after the editor has gone do
                            // nothing.
                            if (safe == nullptr || result == MidiMenu::dismissed)
                                return;

                            MidiMenu::apply (safe->proc.midi, target, result);
                            safe->plate.repaint();

                            // The saved state holds the assignments; no parameter moved.
                            if (result == MidiMenu::forget || result == MidiMenu::forgetAll)
                                safe->proc.announceStateChange();
                        });

    // The menu is a window of its own: its clicks must not take the host's keys either.
    if (hostx11::inHost())
    {
        auto& desktop = juce::Desktop::getInstance();
        // refuseClickFocus stamps each popup window named "menu" with user time 1, so the X server
        // ignores the framework's focus grab when that window is clicked.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->getPeer() != nullptr)
                hostx11::refuseClickFocus (*c->getPeer(), true);
    }
}
