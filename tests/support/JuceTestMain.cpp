#include "TestDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// The framework's singletons (message manager, fonts, image cache) need an initialised
// framework; tests run on the thread that owns it.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

#if TINDERMOOR_TEST_NEEDS_DISPLAY
    // Without a display the framework's first window would crash the run; say why instead.
    if (std::getenv ("DISPLAY") == nullptr && ! ::testing::GTEST_FLAG (list_tests))
    {
        std::puts ("needs an X display: set DISPLAY or run it through ctest, which lends it an Xvfb");
        return 1;
    }
#endif

    testsupport::prepareTestDisplay();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
