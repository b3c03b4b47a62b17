/*
 * Paints the editor's plate and drives its periodic refresh. timerCallback polls the processor's
 * atomics (level, threshold, capture flag, tempo, sync state, mode parameters and learn state)
 * into shown copies held in members. It repaints only the regions whose shown value changed,
 * except the meter, which it repaints on every tick. paintPlate then draws the artwork, mode
 * words, knob values, meter, threshold mark, BPM and status line from those copies. drawArtwork
 * keeps a pre-scaled copy of the background whenever drawsAtWholePixels shows that the copy gives
 * the same pixels.
 */
#include "PluginEditor.h"
#include "Fonts.h"

#include <algorithm>
#include <cmath>

namespace
{
// True when the context maps user units 1:1 onto whole device pixels: then a copy resampled
// once gives the very pixels that resampling on every paint would.
bool drawsAtWholePixels (juce::Graphics& g)
{
    // A context that scales would resample the cached copy again, so the cache is refused.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
        return false;

    const auto clip = g.getClipBounds();
    // An empty clip leaves no pixel to probe.
    if (clip.isEmpty())
        return false;

    // A fractional offset widens a clipped pixel when it is mapped back to user space.
    const juce::Rectangle<int> probe (clip.getX(), clip.getY(), 1, 1);
    // The saved state restores the clip when it goes out of scope, so the probe leaves the
    // caller's clip as it was.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (probe);
    // Equal bounds mean the one-pixel probe maps onto exactly one device pixel.
    return g.getClipBounds() == probe;
}
} // namespace

//==============================================================================
float TindermoorEditor::scalePosition (float level)
{
    // Maps a linear level onto a 60 dB scale from 0 to 1. For example, 0.1 is -20 dB; adding 60
    // gives 40, and 40/60 is about 0.67. Anything at or below -60 dB, and zero or negative levels,
    // give 0; levels above 1 clamp to 1.
    const auto db = level > 0.0f ? std::max (20.0f * std::log10 (level), -60.0f) + 60.0f : 0.0f;
    return juce::jlimit (0.0f, 1.0f, db / 60.0f);
}

juce::String TindermoorEditor::bpmText() const
{
    // Uses shownBpm, not the live tempo, so the text changes only when timerCallback accepts a new
    // value.
    return juce::String (roundHalfToEven (shownBpm)) + " BPM";
}

TindermoorEditor::StatusLine TindermoorEditor::statusLine() const
{
    // An armed learn first, then the learn message, then the sync state.
    const auto& midi = proc.midi;
    const auto armed = midi.learnTarget.load();

    // An armed index out of range counts as not armed.
    if (armed >= 0 && armed < (int) midi.targets.size())
        return { "MIDI LEARN: " + midi.targets[(size_t) armed].label + " - MOVE A CONTROL", TindermoorLookAndFeel::bpmYellow };

    if (learnMessage.isNotEmpty())
        return { learnMessage, TindermoorLookAndFeel::bpmYellow };

    // States 1 and 3 are also the ones that disable the tempo knob and TAP in timerCallback. State
    // 2 is shown in red, and any other value gives an empty line.
    switch (shownSyncState)
    {
        case 1:  return { "SYNC: HOST TEMPO", TindermoorLookAndFeel::bpmYellow };
        case 2:  return { "SYNC: NO HOST TEMPO", TindermoorLookAndFeel::red };
        case 3:  return { "SYNC: LOCKED TO GRID", TindermoorLookAndFeel::bpmYellow };
        default: return { {}, TindermoorLookAndFeel::bpmYellow };
    }
}

//==============================================================================
void TindermoorEditor::timerCallback()
{
    // Peak hold with decay: each tick keeps 85% of the shown level unless the input is higher. On
    // silence, 0.8 falls to 0.68 and then to 0.578.
    meterLevel = std::max (meterLevel * 0.85f, proc.inputLevel.load());
    meterThreshold = proc.detectorThreshold.load();
    meterPending = proc.capturePending.load();

    const auto bpm = proc.effectiveBpm.load();
    const auto sync = proc.syncState.load();
    // The BPM text and the status line are repainted together as one band.
    const auto band = bpmArea.getUnion (statusArea);

    auto showTempo = false;

    // A sync change enables or disables the tempo controls once. It repaints the whole plate,
    // because the knob's value text is drawn dimmed there, and it forces the tempo to be redrawn.
    if (sync != shownSyncState)
    {
        // The host's tempo overrides the tempo knob and TAP.
        const auto enabled = ! (sync == 1 || sync == 3);

        if (const auto it = knobById.find ("tempo"); it != knobById.end())
        {
            it->second->slider.setEnabled (enabled);
            it->second->slider.setAlpha (enabled ? 1.0f : 0.35f);
        }

        tapButton.setEnabled (enabled);
        plate.repaint();
        showTempo = true;
    }
    else
    {
        // Without a sync change, the band is redrawn only when the tempo moves by more than 0.05,
        // so small jitter does not repaint it on every tick.
        showTempo = std::abs (bpm - shownBpm) > 0.05f;
    }

    if (showTempo)
    {
        // The sync state is stored only here, together with the tempo, so both are always drawn
        // from the same tick.
        shownSyncState = sync;
        shownBpm = bpm;
        plate.repaint (band);
    }

    // Bit 0 holds the input mode and bit 1 the output mode, giving one value from 0 to 3 for each
    // mono/stereo combination.
    const auto inOut = (proc.inModeValue->load() > 0.5f ? 1 : 0) + (proc.outModeValue->load() > 0.5f ? 2 : 0);
    if (inOut != shownInOut)
    {
        shownInOut = inOut;
        plate.repaint (inOutStrip);
    }

    auto& midi = proc.midi;
    const auto numTargets = (int) midi.targets.size();

    // Arming or cancelling a learn changes the ring drawn over the plate, so the whole plate
    // repaints.
    if (const auto target = midi.learnTarget.load(); target != seenLearnTarget)
    {
        seenLearnTarget = target;
        plate.repaint();
    }

    // A change of learnCount marks a finished learn; the message names lastLearned and stays for
    // 3000 ms.
    if (const auto count = midi.learnCount.load(); count != seenLearnCount)
    {
        seenLearnCount = count;
        const auto i = midi.lastLearned.load();

        // An out-of-range lastLearned still repaints the band but sets no message.
        if (i >= 0 && i < numTargets)
        {
            learnMessage = ("MIDI: " + midi.targets[(size_t) i].label + " = " + midi.assignmentText (i)).toUpperCase();
            learnMessageUntil = juce::Time::getMillisecondCounterHiRes() + 3000.0;
        }

        plate.repaint (band);
    }

    // The message expires on the first tick after its deadline, and statusLine then falls back to
    // the sync state.
    if (learnMessage.isNotEmpty() && juce::Time::getMillisecondCounterHiRes() > learnMessageUntil)
    {
        learnMessage.clear();
        plate.repaint (band);
    }

    plate.repaint (meterDirty);

    showLoadedPreset();
}

//==============================================================================
void TindermoorEditor::drawArtwork (juce::Graphics& g)
{
    const auto bounds = plate.getLocalBounds();
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // The cache is used only when this paint maps to whole pixels; otherwise the artwork is
    // resampled at high quality on every paint.
    if (cacheArtwork && drawsAtWholePixels (g))
    {
        // The copy is rebuilt only when the plate's size differs from it, and a new size replaces
        // it.
        if (scaledBackground.getBounds() != bounds)
        {
            // A software image the size of the plate, cleared to transparent.
            scaledBackground = juce::Image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true,
                                            juce::SoftwareImageType());
            juce::Graphics sg (scaledBackground);
            sg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            sg.drawImage (backgroundImage, bounds.toFloat());
        }

        // Drawn unscaled at 0,0, which gives the same pixels as the direct drawImage below.
        g.drawImageAt (scaledBackground, 0, 0);
        return;
    }

    g.drawImage (backgroundImage, bounds.toFloat());
}

void TindermoorEditor::paintPlate (juce::Graphics& g)
{
    using LF = TindermoorLookAndFeel;

    // Black goes under everything, so any transparent parts of the artwork show as black.
    g.fillAll (juce::Colours::black);

    if (backgroundImage.isValid())
    {
        drawArtwork (g);
    }
    else
    {
        // Without artwork, a plain fallback is drawn instead: a background, a purple panel and the
        // title.
        g.fillAll (LF::bg);
        g.setColour (LF::purple);
        g.fillRoundedRectangle (40.0f, 100.0f, 823.0f, 440.0f, 12.0f);
        g.setColour (LF::yellow);
        g.setFont (boldFont (30.0f));
        g.drawText ("TINDERMOOR", juce::Rectangle<int> (40, 12, 400, 40), juce::Justification::centredLeft, true);
    }

    // A mode word draws its image if it has one; otherwise it draws a 1.5-pixel white underline
    // along its bottom edge.
    const auto drawWord = [&g] (const ChoiceWord& word)
    {
        if (word.image.isValid())
        {
            g.drawImage (word.image, word.area);
        }
        else
        {
            g.setColour (juce::Colours::white);
            g.fillRect (juce::Rectangle<float> (word.area.getX(), word.area.getBottom(), word.area.getWidth(), 1.5f));
        }
    };

    // Only the word for the current mode is drawn: stereo above 0.5, mono otherwise.
    drawWord (proc.inModeValue->load() > 0.5f ? inStereoWord : inMonoWord);
    drawWord (proc.outModeValue->load() > 0.5f ? outStereoWord : outMonoWord);

    g.setFont (boldFont (13.5f));
    for (const auto& knob : knobs)
    {
        auto& slider = knob->slider;
        // A disabled slider, such as tempo while the host's tempo rules, shows its value at 40%
        // alpha.
        g.setColour (LF::valueText.withAlpha (slider.isEnabled() ? 1.0f : 0.4f));
        g.drawText (slider.getTextFromValue (slider.getValue()).toUpperCase(), valueBox (*knob),
                    juce::Justification::centred, false);
    }

    g.setColour (juce::Colours::white);
    g.setFont (boldFont (16.5f));
    g.drawText (divisionBox.getText().toUpperCase(), juce::Rectangle<float> (628.0f, 120.5f, 60.0f, 20.0f),
                juce::Justification::centred, false);

    if (! backgroundImage.isValid())
    {
        g.setColour (LF::yellow);
        g.fillRect (meterArea);
    }

    // The level's end is the left edge plus its share of the width, so position 0.5 on a 200-pixel
    // meter ends 100 pixels in.
    const auto levelEnd = meterArea.getX() + scalePosition (meterLevel) * meterArea.getWidth();
    const auto levelWidth = levelEnd - meterArea.getX();

    if (meterImage.isValid())
    {
        juce::Graphics::ScopedSaveState state (g);
        // The image is clipped to the filled width, 2 pixels beyond the meter above and below, so
        // only the lit part shows. It is drawn at half its pixel size.
        g.reduceClipRegion (juce::Rectangle<float> (meterArea.getX(), meterArea.getY() - 2.0f, levelWidth, meterArea.getHeight() + 4.0f)
                                .getSmallestIntegerContainer());
        g.drawImage (meterImage, { meterArea.getX(), 54.5f, (float) meterImage.getWidth() * 0.5f,
                                   (float) meterImage.getHeight() * 0.5f });
    }
    else
    {
        g.setColour (LF::purple);
        g.fillRect (juce::Rectangle<float> (meterArea.getX(), meterArea.getY(), levelWidth, meterArea.getHeight()));
    }

    // The threshold mark is a 1.5-pixel line centred on the threshold's position, drawn red while
    // a capture is pending.
    g.setColour (meterPending ? LF::red : juce::Colours::white);
    g.fillRect (juce::Rectangle<float> (meterArea.getX() + scalePosition (meterThreshold) * meterArea.getWidth() - 0.75f,
                                        53.5f, 1.5f, 22.0f));

    g.setColour (LF::bpmYellow);
    g.setFont (boldFont (19.5f));
    // The BPM band starts 14 pixels down and is at most 24 pixels high. A 50-pixel area gives a
    // band from y+14 to y+38, and a shorter area shrinks both.
    const auto top = std::min (bpmArea.getHeight(), 14);
    const juce::Rectangle<int> bpmBand (bpmArea.getX(), bpmArea.getY() + top, bpmArea.getWidth(),
                                        std::min (bpmArea.getHeight() - top, 24));
    g.drawText (bpmText(), bpmBand, juce::Justification::centredRight, false);

    const auto status = statusLine();
    g.setColour (status.colour);
    g.setFont (boldFont (9.5f));
    g.drawText (status.text, statusArea, juce::Justification::centredRight, false);
}
