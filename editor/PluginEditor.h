#pragma once

#include "HostX11.h"
#include "LookAndFeels.h"
#include "PresetBar.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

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

    // One rotary knob on the plate and the parameter it is bound to.
    struct Knob
    {
        Learnable<juce::Slider> slider;
        juce::String paramId;
        int32_t sizeClass = 0;                      // 0 large, 1 medium, 2 small
        juce::Point<float> centre;                  // plate pixels
        juce::Point<float> valueAnchor;             // centre of the value text, plate pixels
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    // The printed panel. Its hooks draw under the controls (artwork and texts) and over them
    // (the MIDI-learn highlight).
    class Plate : public juce::Component
    {
    public:
        ~Plate() override;
        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;

        std::function<void (juce::Graphics&)> onPaint;
        std::function<void (juce::Graphics&)> onPaintOver;
    };

    explicit TindermoorEditor (TindermoorProcessor&);
    ~TindermoorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    // The 30 Hz poll of the processor's status; public so it can be driven tick by tick.
    void timerCallback() override;

    // Positions in artwork pixels (twice the plate's).
    Knob& addKnob (const char* paramId, int sizeClass, float knobX, float knobY, float valueX, float valueY);
    RoundButton& addRound (const char* paramId, float x, float y, float labelRight);

    // Where the knob's value text is printed, plate pixels.
    static juce::Rectangle<float> valueBox (const Knob&);

    void setChoice (const char* paramId, int index);

    // Whether the live parameters differ from the loaded preset's values.
    bool loadedPresetModified() const;
    void showLoadedPreset();

    void paintPlate (juce::Graphics&);
    void drawArtwork (juce::Graphics&);

    // Meter position of a linear level: 0 at -60 dBFS and below, 1 at 0 dBFS and above.
    static float scalePosition (float level);

    // What the plate prints as the tempo and in the status line.
    struct StatusLine
    {
        juce::String text;
        juce::Colour colour;
    };
    juce::String bpmText() const;
    StatusLine statusLine() const;

    // MIDI learn.
    juce::Rectangle<float> learnArea (const juce::String& controlId) const;
    void paintPlateOver (juce::Graphics&);
    void showMidiMenu (const juce::String& controlId);

    // Presets.
    void showPresetMenu();
    void savePresetAs();
    void showDialog (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                     bool withCancel, bool withNameField, const juce::String& initialText,
                     std::function<void (bool, juce::String)> onResult);
    void savePresetNamed (const juce::String& name);
    void renamePreset();
    void deletePreset();

    // Inside a host the keys belong to the host: the window takes the X input focus only while
    // a dialog is open, and hands it back to where it was when the dialog closes.
    void keepFocusWithHost();
    void dialogClosed();
    unsigned long focusBeforeDialog = 0;

    // Lives longer than every other member: X errors can come while any of them goes away.
    hostx11::ErrorShield errorShield;

    juce::String learnMessage;
    double learnMessageUntil = 0.0;
    int32_t seenLearnCount = 0;
    int32_t seenLearnTarget = -1;
    TindermoorProcessor& proc;
    TindermoorLookAndFeel lookAndFeel;
    PresetLookAndFeel presetLookAndFeel;
    juce::Component::SafePointer<juce::AlertWindow> activeDialog;
    Plate plate;
    PresetBar presetBar;
    juce::Image backgroundImage;
    juce::Image buttonOnImage;
    juce::Image buttonOffImage;
    juce::Image meterImage;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::map<juce::String, Knob*> knobById;
    std::vector<std::unique_ptr<RoundButton>> rounds;
    std::map<juce::String, RoundButton*> roundById;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    Learnable<juce::ComboBox> divisionBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> divisionAttachment;
    Learnable<juce::TextButton> tapButton;
    ChoiceWord inMonoWord;
    ChoiceWord inStereoWord;
    ChoiceWord outMonoWord;
    ChoiceWord outStereoWord;
    float meterLevel = 0.0f;
    float meterThreshold = 0.03f;
    bool meterPending = false;
    float shownBpm = 100.0f;
    int32_t shownSyncState = -1;
    int32_t shownInOut = -1;
    juce::Rectangle<float> meterArea;
    juce::Rectangle<int> meterDirty;
    juce::Rectangle<int> bpmArea;
    juce::Rectangle<int> statusArea;

    // The strip with the printed in/out words, plate pixels.
    static inline const juce::Rectangle<int> inOutStrip { 0, 40, 540, 50 };

    // The artwork resampled once to plate size; drawn instead of the full-size image when the
    // context maps plate units 1:1 onto whole pixels (the pixels are the same, the cost is not).
    juce::Image scaledBackground;
    bool cacheArtwork = true;

    // What a right-click on a control opens; tests replace it to see the control's ID.
    std::function<void (const juce::String&)> openMidiMenu = [this] (const juce::String& id) { showMidiMenu (id); };

    // Resource names the editor treats as missing, so the drawn fallbacks can be seen.
    static inline juce::StringArray withheldImages;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TindermoorEditor)
};
