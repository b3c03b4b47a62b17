// The inputs the fuzz targets found trouble with, kept in fuzz/regressions/: every saved state
// and every preset file there must be refused and leave the processor exactly as it was.
#include "ProcessorFixture.h"

#include "fuzz/FuzzSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
juce::File regressions (const char* target)
{
    return juce::File (__FILE__).getParentDirectory().getParentDirectory().getParentDirectory()
        .getChildFile ("fuzz").getChildFile ("regressions").getChildFile (target);
}

// Calls use with the name and bytes of every kept input of the target.
template <typename Use>
void forEachInput (const char* target, Use&& use)
{
    auto files = regressions (target).findChildFiles (juce::File::findFiles, false);
    ASSERT_FALSE (files.isEmpty()) << regressions (target).getFullPathName();
    files.sort();

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock input;
        ASSERT_TRUE (file.loadFileAsData (input));
        ASSERT_GT (input.getSize(), 0u);
        use (input);
    }
}

class FuzzRegressionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Far from the defaults, so a partial restore would show.
        setValue (p, "mix", 0.8f);
        setValue (p, "reverbLowCut", 321.0f);
        ASSERT_TRUE (p.presets.saveUser ("Kept"));
        setValue (p, "glitch", 0.4f);
        p.midi.ccMap[7].store (targetIndex (p, "mix"));
        before = save (p);
    }

    TempHome home;
    TindermoorProcessor p;
    juce::MemoryBlock before;
};
} // namespace

TEST_F (FuzzRegressionTest, StatesAreRefused)
{
    forEachInput ("state", [&] (const juce::MemoryBlock& input)
    {
        // The first byte says how the state target used the rest: as the block, or as XML text.
        const auto* rest = static_cast<const char*> (input.getData()) + 1;
        const auto size = input.getSize() - 1;
        const auto block = (input[0] & 1) != 0 ? fuzzsupport::binaryXml (rest, size) : juce::MemoryBlock (rest, size);

        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (save (p), before);
    });
}

TEST_F (FuzzRegressionTest, PresetFilesAreRefused)
{
    forEachInput ("preset", [&] (const juce::MemoryBlock& input)
    {
        // The first byte chose how the preset target loaded the file: by name or by stepping onto
        // it (from "Kept", the user preset after it).
        const auto preset = p.presets.fileFor ("Fuzzed");
        ASSERT_TRUE (preset.replaceWithData (static_cast<const char*> (input.getData()) + 1, input.getSize() - 1));

        EXPECT_FALSE (p.presets.loadUser ("Fuzzed"));
        EXPECT_EQ (save (p), before);
        p.presets.step (-1);
        EXPECT_EQ (save (p), before);
        ASSERT_TRUE (preset.deleteFile());
    });
}
