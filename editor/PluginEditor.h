#pragma once

#include "LookAndFeels.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// The plug-in window. Its plate controls are nested here; a right-button press on any of them
// goes to its onRightClick (the MIDI-learn menu) and never reaches the control's own handling.
class TindermoorEditor : public juce::AudioProcessorEditor,
                         private juce::Timer
{
public:
    // A framework control (slider, combo box, text button) that reports right clicks.
    template <class T>
    class Learnable : public T
    {
    public:
        Learnable() = default;
        ~Learnable() override = default;

        void mouseDown (const juce::MouseEvent& e) override
        {
            rightDown = e.mods.isRightButtonDown();

            if (rightDown)
            {
                if (onRightClick)
                    onRightClick();
                return;
            }

            T::mouseDown (e);
        }

        void mouseDrag (const juce::MouseEvent& e) override
        {
            if (! rightDown)
                T::mouseDrag (e);
        }

        void mouseUp (const juce::MouseEvent& e) override
        {
            // The base never sees the release of a press it did not see.
            if (! rightDown)
                T::mouseUp (e);

            rightDown = false;
        }

        std::function<void()> onRightClick;
        bool rightDown = false;
    };

    // A toggle drawn from the lit and unlit button artwork, with a hover glow while unlit.
    class RoundButton : public juce::ToggleButton
    {
    public:
        RoundButton();
        ~RoundButton() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        juce::Point<float> centre;                  // face centre, relative to the top-left corner
        const juce::Image* onImage = nullptr;       // owned by the editor
        const juce::Image* offImage = nullptr;
        std::function<void()> onRightClick;
        bool rightDown = false;

    protected:
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    // An invisible click area over a word printed on the panel (the in/out MONO and STEREO).
    class ChoiceWord : public juce::Component
    {
    public:
        ChoiceWord();
        ~ChoiceWord() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        juce::Image image;                          // white overlay of the selected word
        juce::Rectangle<float> area;                // the printed word, plate pixels
        std::function<void()> onClick;
        std::function<void()> onRightClick;
    };
};
