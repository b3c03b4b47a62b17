/*
 * Binds MIDI controller and note numbers to a list of learnable targets and turns incoming
 * messages into parameter changes. A target's index is its position in the order addTarget was
 * called, and that index is what ccMap and noteMap store, with -1 meaning unassigned. In process,
 * an armed learnTarget claims the first CC or note-on; any other mapped message becomes a value by
 * the target's kind and is written through the host's gesture calls. forget and assignmentText
 * work on the same two maps.
 */
#include "MidiControl.h"

#include <cmath>

MidiControl::MidiControl()
{
    // -1 marks every controller and note number as unassigned.
    for (auto& e : ccMap)
        e.store (-1);
    for (auto& e : noteMap)
        e.store (-1);
}

void MidiControl::addTarget (juce::AudioProcessorValueTreeState& tree, const char* paramId, const char* label,
                             Kind kind)
{
    Target t;
    t.paramId = paramId;
    t.label = label;
    t.kind = kind;
    // A trigger has no parameter, so its param stays null and write ignores it; process reports it
    // only as a tap.
    if (kind != Trigger)
        t.param = tree.getParameter (t.paramId);
    targets.push_back (t);
}

void MidiControl::write (const Target& target, float normalised)
{
    auto* p = target.param;
    if (p == nullptr)
        return;

    // Skipping values within a millionth of the current one keeps a repeated CC value from sending
    // the host a gesture each time.
    if (std::abs (normalised - p->getValue()) < 0.000001f)
        return;

    p->beginChangeGesture();
    p->setValueNotifyingHost (normalised);
    p->endChangeGesture();
}

bool MidiControl::process (const juce::MidiBuffer& buffer)
{
    bool tapped = false;

    for (const auto metadata : buffer)
    {
        const auto msg = metadata.getMessage();

        const bool isCc = msg.isController();
        const bool isNoteOn = msg.isNoteOn();
        const bool isNoteOff = msg.isNoteOff();
        // Under JUCE's defaults a note-on with velocity 0 counts as a note-off, so it neither
        // learns nor moves anything.
        if (! (isCc || isNoteOn || isNoteOff))
            continue;

        const int number = isCc ? msg.getControllerNumber() : msg.getNoteNumber();
        if (number < 0 || number > 127)
            continue;

        const int t = learnTarget.load();
        if (t >= 0 && (isCc || isNoteOn))
        {
            // The map entry first and the count last: whoever sees the count change finds the
            // assignment and lastLearned in place.
            forget (t);
            (isCc ? ccMap : noteMap)[(size_t) number].store (t);
            learnTarget.store (-1);
            lastLearned.store (t);
            learnCount.fetch_add (1);
            if (isCc)
                lastCcValue[(size_t) number] = msg.getControllerValue();
            continue;
        }

        const int index = (isCc ? ccMap : noteMap)[(size_t) number].load();
        if (index < 0 || index >= (int) targets.size())
            continue;

        const auto& target = targets[(size_t) index];
        auto* p = target.param;

        if (isCc)
        {
            const int v = msg.getControllerValue();
            const int previous = lastCcValue[(size_t) number];
            lastCcValue[(size_t) number] = v;

            switch (target.kind)
            {
                case Continuous:
                    write (target, juce::jlimit (0.0f, 1.0f, (float) v / 127.0f));
                    break;
                case Toggle:
                    write (target, v >= 64 ? 1.0f : 0.0f);
                    break;
                case Choice:
                    if (p != nullptr)
                    {
                        const int c = p->getNumSteps();
                        // Spreads 0 to 127 evenly over the choices: with five choices, v = 64
                        // gives round(4 × 0.504) = 2, the middle one, and 127 gives 4.
                        const int k = juce::jlimit (0, c - 1, juce::roundToInt ((float) (c - 1) * ((float) v / 127.0f)));
                        write (target, juce::jlimit (0.0f, 1.0f, p->convertTo0to1 ((float) k)));
                    }
                    break;
                case Trigger:
                    // Fires only on an upward crossing of 64, so a CC held at 127 taps once;
                    // lastCcValue starts at 0, so a first value of 64 or more taps.
                    if (previous < 64 && v >= 64)
                        tapped = true;
                    break;
            }
        }
        else if (isNoteOn)
        {
            switch (target.kind)
            {
                case Continuous:
                    write (target, juce::jmin (1.0f, (float) msg.getVelocity() / 127.0f));
                    break;
                case Toggle:
                    if (p != nullptr)
                        write (target, p->getValue() > 0.5f ? 0.0f : 1.0f);
                    break;
                case Choice:
                    if (p != nullptr)
                    {
                        const int c = p->getNumSteps();
                        const int current = juce::roundToInt (p->convertFrom0to1 (p->getValue()));
                        // Steps to the next choice and wraps: from the last of five choices, 4,
                        // the next is (4 + 1) % 5 = 0.
                        const int next = c > 0 ? (current + 1) % c : 0;
                        write (target, juce::jlimit (0.0f, 1.0f, p->convertTo0to1 ((float) next)));
                    }
                    break;
                case Trigger:
                    tapped = true;
                    break;
            }
        }
        // A note-off moves nothing.
    }

    return tapped;
}

void MidiControl::forget (int target)
{
    for (auto& e : ccMap)
    {
        int expected = target;
        // The compare-exchange clears only entries that still name this target, so an entry
        // changed to another target in the meantime keeps its new value.
        e.compare_exchange_strong (expected, -1);
    }
    for (auto& e : noteMap)
    {
        int expected = target;
        e.compare_exchange_strong (expected, -1);
    }
}

juce::String MidiControl::assignmentText (int target) const
{
    // Controllers are searched before notes and lower numbers first, so only the first assignment
    // found is named; note 60 reads "Note C3". Empty when the target has none.
    for (int i = 0; i < 128; ++i)
        if (ccMap[(size_t) i].load() == target)
            return "CC " + juce::String (i);

    for (int i = 0; i < 128; ++i)
        if (noteMap[(size_t) i].load() == target)
            return "Note " + juce::MidiMessage::getMidiNoteName (i, true, true, 3);

    return {};
}
