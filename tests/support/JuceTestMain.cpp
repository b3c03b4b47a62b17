#include "TestDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The framework's singletons (message manager, fonts, image cache) need an initialised
// framework; tests run on the thread that owns it.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    testsupport::prepareTestDisplay();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
