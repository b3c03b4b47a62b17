#pragma once

#include <juce_graphics/juce_graphics.h>

// Colours of the preset side (preset bar, preset menu, dialogs). The plate's colours and the
// knob tables are static members of TindermoorLookAndFeel.
inline const juce::Colour uiCream  { 0xFFE9E4D8u };   // text, outlines and chevrons
inline const juce::Colour uiAccent { 0xFFF2E378u };   // ticks and highlights in the preset menu
