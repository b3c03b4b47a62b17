// Loads the built Tindermoor.vst3 the way a Linux host does: the raw factory through the
// module's entry points, and the plug-in itself through the framework's VST3 hosting.
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
using Set = juce::AudioChannelSet;

// The framework's string hash (h = 31 h + c over the characters), top bit cleared: the VST3
// identifier of a parameter with that string ID.
uint32_t hashedId (const char* id)
{
    uint32_t h = 0;
    for (; *id != 0; ++id)
        h = 31u * h + (uint8_t) *id;
    // Clearing the top bit keeps the id in the non-negative signed 32-bit range; a hash of
    // 0x80000005 becomes 5.
    return h & 0x7fffffffu;
}

uint32_t fourCC (const char* c)
{
    // Reads exactly four bytes and packs them big-endian, first character in the top byte: "ABCD"
    // gives 0x41424344.
    return (uint32_t) (uint8_t) c[0] << 24 | (uint32_t) (uint8_t) c[1] << 16 | (uint32_t) (uint8_t) c[2] << 8
           | (uint32_t) (uint8_t) c[3];
}

// A class identifier as four 32-bit words, in the byte order VST3 uses on Linux.
std::array<uint8_t, 16> classId (uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    std::array<uint8_t, 16> id {};
    const uint32_t words[] = { w0, w1, w2, w3 };
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            id[(size_t) (w * 4 + b)] = (uint8_t) (words[w] >> (24 - 8 * b));
    return id;
}

// The bundle folder Tindermoor.vst3 that holds Contents/x86_64-linux/Tindermoor.so.
juce::String bundlePath()
{
    // Three parent steps go from the .so to the architecture folder, then to Contents, then to the
    // bundle folder itself.
    return juce::File (TINDERMOOR_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate = 48000.0, int block = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundlePath());
    // Any count other than one, including zero when the bundle fails to scan, returns null, and
    // each test asserts against that.
    if (types.size() != 1)
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], rate, block, error);
    // A non-empty error is reported as a test failure, but whatever instance was made is still
    // returned.
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, uint32_t id)
{
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == juce::String (id))
                return p;
    return nullptr;
}

struct ParamRow
{
    const char* id;
    const char* name;
    // A negative value marks a default that the parameter test computes instead of taking from the
    // table.
    double defaultNormalised;
};

// Order matters: the parameter test compares hostOrder[i] with the plug-in's parameter i for i
// from 0 to 25.
const ParamRow hostOrder[] = {
    { "mix", "Mix", 0.5 },
    { "tempo", "Tempo", 0.3 },
    { "division", "Division", 0.5 },
    { "sync", "Host Sync", 0.0 },
    { "pitch", "Pitch", 0.5 },
    { "pitchSnap", "Pitch Snap", 1.0 },
    { "sustain", "Sustain", 0.55 },
    { "freeze", "Freeze", 0.0 },
    { "reverse", "Reverse", 0.0 },
    { "glitch", "Glitch", 0.0 },
    { "dimension", "Dimension", 0.0 },
    { "lofi", "Lo-Fi", 0.0 },
    { "downsample", "Downsample", 0.0 },
    { "smear", "Smear", 0.0 },
    { "filter", "Filter", 0.5 },
    { "reverb", "Reverb", 0.0 },
    { "spread", "Stereo Spread", 0.5 },
    { "lofiMod", "Lo-Fi Mod", 0.5 },
    { "decay", "Reverb Decay", 0.5 },
    { "reverbLowCut", "Reverb Low Cut", -1.0 }, // skewed: computed below
    { "reverbMod", "Reverb Mod", 0.0 },
    { "inFx", "Dry Through FX", 0.0 },
    { "tilt", "Mayhem", 0.0 },
    { "inMode", "Input", 0.0 },
    { "outMode", "Output", 1.0 },
    { "satDrive", "Saturation", 0.0 },
};
} // namespace

TEST (Vst3Module, FactoryReportsTheVendorTheClassesAndTheirIdentifiers)
{
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here with dlerror text.
    // RTLD_LOCAL keeps the module's symbols out of the global namespace.
    void* module = dlopen (TINDERMOOR_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();

    using Entry = bool (*) (void*);
    using Exit = bool (*)();
    using GetFactory = Steinberg::IPluginFactory* (*) ();
    auto entry = reinterpret_cast<Entry> (dlsym (module, "ModuleEntry"));
    auto exit = reinterpret_cast<Exit> (dlsym (module, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));
    ASSERT_NE (entry, nullptr);
    ASSERT_NE (exit, nullptr);
    ASSERT_NE (getFactory, nullptr);
    // ModuleEntry is given the dlopen handle and must succeed before the factory is used;
    // ModuleExit is its counterpart at the end.
    ASSERT_TRUE (entry (module));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    // Zero-initialised, so any string the factory does not fill compares as empty.
    Steinberg::PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Brindlewick Audio");
    EXPECT_STREQ (info.url, TINDERMOOR_EXPECTED_WEBSITE);
    EXPECT_STREQ (info.email, "");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // PClassInfo2, with vendor, version, SDK version and sub-categories, needs the second factory
    // interface; queryInterface adds a reference that is released at the end.
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2), Steinberg::kResultOk);
    ASSERT_NE (factory2, nullptr);

    const uint32_t bwck = fourCC ("Bwck"), tdmr = fourCC ("Tdmr");
    struct Expected
    {
        const char* category;
        uint32_t secondWord;
        const char* subCategories;
        bool seen = false;
    };
    // The rows differ only in category, second id word and sub-categories, and seen records which
    // categories the factory actually listed.
    Expected expected[] = {
        { "Audio Module Class", 0x9182FAEB, "Fx|Delay" },
        { "Component Controller Class", 0x1234ABCD, "Fx|Delay" },
        { "Plugin Compatibility Class", 0xC0DEF00D, "" },
    };

    const int count = factory->countClasses();
    for (int i = 0; i < count; ++i)
    {
        Steinberg::PClassInfo2 c {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &c), Steinberg::kResultOk);
        Expected* match = nullptr;
        for (auto& e : expected)
            if (std::strcmp (c.category, e.category) == 0)
                match = &e;
        // A class whose category is not in the table stops the test.
        ASSERT_NE (match, nullptr) << "unexpected class category " << c.category;
        match->seen = true;

        EXPECT_STREQ (c.name, "Tindermoor") << c.category;
        EXPECT_STREQ (c.vendor, "Brindlewick Audio") << c.category;
        EXPECT_STREQ (c.version, "0.5.3") << c.category;
        EXPECT_STREQ (c.sdkVersion, kVstVersionString) << c.category;
        EXPECT_STREQ (c.subCategories, match->subCategories) << c.category;
        EXPECT_EQ (c.classFlags, 0u) << c.category;
        EXPECT_EQ (c.cardinality, (Steinberg::int32) Steinberg::PClassInfo::kManyInstances) << c.category;

        // Every class id shares the first word and the two four-character codes; only the second
        // word tells the classes apart.
        const auto want = classId (0xABCDEF01, match->secondWord, bwck, tdmr);
        EXPECT_EQ (std::memcmp (c.cid, want.data(), 16), 0) << c.category;
    }

    // Both classes a host needs are there (the framework release in use adds no compatibility class).
    EXPECT_TRUE (expected[0].seen);
    // The third row's seen flag is left unchecked, so the test passes whether or not the
    // compatibility class is listed.
    EXPECT_TRUE (expected[1].seen);

    // References are released in the reverse order of acquisition, and both before ModuleExit, so
    // the module does not go away while references are still held; dlclose comes last.
    factory2->release();
    factory->release();
    EXPECT_TRUE (exit());
    dlclose (module);
}

TEST (Vst3Module, HostSeesTheDescriptionTheBusesAndTheFixedAnswers)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // The scan is given the bundle folder, not the .so; this guard prints the path if the folder
    // layout is not as expected.
    ASSERT_TRUE (bundlePath().endsWith ("/Tindermoor.vst3")) << bundlePath();
    format.findAllTypesForFile (types, bundlePath());
    ASSERT_EQ (types.size(), 1);
    const auto& d = *types[0];
    EXPECT_EQ (d.name, "Tindermoor");
    EXPECT_EQ (d.manufacturerName, "Brindlewick Audio");
    EXPECT_EQ (d.version, "0.5.3");
    EXPECT_EQ (d.category, "Fx|Delay");
    EXPECT_FALSE (d.isInstrument);
    // The channel counts match the default layout checked below: mono in, stereo out.
    EXPECT_EQ (d.numInputChannels, 1);
    EXPECT_EQ (d.numOutputChannels, 2);

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), Set::mono());
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), Set::stereo());
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());

    // Latency and tail are read between prepareToPlay and releaseResources.
    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 20.0);
    plugin->releaseResources();
}

TEST (Vst3Module, AcceptsMonoOrStereoOnEachBusAndRefusesTheRest)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // All four mono and stereo pairings are accepted; any wider layout on either side must be
    // refused.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::create5point1(), Set::stereo(), false },
        { Set::stereo(), Set::quadraphonic(), false },
        { Set::createLCR(), Set::mono(), false },
        // A host may switch a bus off whatever the plug-in says; the client keeps the last
        // layout for the processor and feeds it silence.
        { Set::disabled(), Set::stereo(), true },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        // One input bus and one output bus, matching the single bus on each side.
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // Refusals leave the default in place.
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), Set::mono());
    // checkBusesLayoutSupported only asks; the accepted disabled-input case must not have changed
    // the active layout either.
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), Set::stereo());
}

TEST (Vst3Module, ParametersInHostOrderWithHashedIdentifiersThenBypassAndMidiControllers)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();

    // 26 own parameters, the framework's Bypass, then its MIDI-controller parameters
    // (16 channels of 130 controllers each: 128 controllers, aftertouch and pitch bend).
    ASSERT_EQ (params.size(), 26 + 1 + 16 * 130);

    for (int i = 0; i < 26; ++i)
    {
        // Checks by position: the name at a length of 100 so nothing is shortened, the hashed id,
        // and the default. On a fresh instance the current value must equal the default too.
        const auto& row = hostOrder[i];
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), row.name) << i;
        EXPECT_EQ (p->getParameterID(), juce::String (hashedId (row.id))) << row.id;
        const double def = row.defaultNormalised >= 0.0 ? row.defaultNormalised
                                                         : std::pow ((80.0 - 10.0) / (1000.0 - 10.0), 0.3);
        EXPECT_NEAR (p->getDefaultValue(), def, 1.0e-5) << row.id;
        EXPECT_NEAR (p->getValue(), def, 1.0e-5) << row.id;
    }
    // The hash checked by hand once: 31 * (31 * 109 + 105) + 120.
    EXPECT_EQ (hashedId ("mix"), 108124u);

    auto* bypass = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[26]);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (bypass->getParameterID(), juce::String (0x62797073u));
    // The plug-in's bypass parameter must be this very object at index 26, not just one with the
    // same name.
    EXPECT_EQ (plugin->getBypassParameter(), params[26]);

    for (int i = 27; i < params.size(); ++i)
    {
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_TRUE (p->getName (100).startsWith ("MIDI CC ")) << i;
        // Ids run consecutively from a fixed base: index 27 takes the base, and the last index,
        // 2106, takes the base plus 2079.
        ASSERT_EQ (p->getParameterID(), juce::String (0x6D636D00u + (uint32_t) (i - 27))) << i;
    }
}

TEST (Vst3Module, AClickTrackInGivesWetGrainsOut)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    // Wet only: whatever comes out is the replay.
    auto* mix = findParameter (*plugin, hashedId ("mix"));
    ASSERT_NE (mix, nullptr);
    mix->setValueNotifyingHost (1.0f);

    // 4 s at 48 kHz is 192000 samples, exactly 375 blocks of 512, so no block is partial.
    const int rate = 48000, block = 512, total = 4 * rate;
    // Each click lasts 240 samples, 5 ms. They start at 12000, 36000 and so on up to 180000, which
    // gives eight clicks in the run.
    const auto clickAt = [] (int t) { return t >= 12000 && (t - 12000) % 24000 < 240; }; // from 0.25 s, twice a second
    double before = 0.0, wetWhereSilent = 0.0;
    bool finite = true;
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += block)
    {
        // A fresh buffer for each block; only channel 0 carries input, matching the mono input
        // bus, and channel 1 starts silent.
        juce::AudioBuffer<float> buffer (2, block);
        buffer.clear();
        for (int i = 0; i < block; ++i)
        {
            const int t = start + i;
            if (clickAt (t))
                buffer.setSample (0, i, 0.8f * std::sin (0.25f * (float) t));
        }
        // The output replaces the buffer's contents in place.
        plugin->processBlock (buffer, midi);

        for (int i = 0; i < block; ++i)
        {
            const int t = start + i;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float s = buffer.getSample (ch, i);
                finite &= std::isfinite (s);
                // Every sample is tested for finiteness; the rest fall into three groups: before
                // the first click (absolute values summed), during clicks (ignored), and the gaps
                // (squares summed).
                if (t < 12000)
                    before += std::abs (s);
                else if (! clickAt (t))
                    wetWhereSilent += (double) s * s;
            }
        }
    }
    plugin->releaseResources();

    EXPECT_TRUE (finite);
    EXPECT_LT (before, 1.0e-3); // nothing out before anything came in
    // The sum is divided by all 384000 sample slots, not only the gaps, so the real RMS in the
    // gaps is somewhat higher than this value.
    EXPECT_GT (std::sqrt (wetWhereSilent / (2.0 * total)), 0.01); // replayed grains between the clicks
}

TEST (Vst3Module, TheFrameworkBypassPassesTheInputAndClearsTheSecondOutput)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    // A block size of 256 here, and bypass is switched on before any audio has been processed.
    plugin->prepareToPlay (48000.0, 256);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 256);
    for (int b = 0; b < 4; ++b)
    {
        for (int i = 0; i < 256; ++i)
        {
            buffer.setSample (0, i, 0.5f * std::sin (0.1f * (float) (b * 256 + i)));
            // A constant 0.3 on channel 1 makes a cleared second channel distinguishable from one
            // passed through.
            buffer.setSample (1, i, 0.3f);
        }
        // A copy of the input is taken before processBlock overwrites the buffer.
        juce::AudioBuffer<float> input (buffer);
        plugin->processBlock (buffer, midi);
        if (b == 0)
            continue; // the bypass change reaches the plug-in with the first block
        for (int i = 0; i < 256; ++i)
        {
            // Exact equality: in bypass, channel 0 must come through unchanged, bit for bit.
            ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i)) << b << ":" << i;
            ASSERT_EQ (buffer.getSample (1, i), 0.0f) << b << ":" << i;
        }
    }
    plugin->releaseResources();
}

TEST (Vst3Module, StateSavedThroughTheHostRestoresIntoASecondInstance)
{
    auto first = loadPlugin();
    ASSERT_NE (first, nullptr);

    const std::pair<const char*, float> changes[] = {
        { "mix", 0.8f }, { "pitch", (7.0f + 24.0f) / 48.0f }, { "sync", 1.0f }, { "outMode", 0.0f }, { "reverb", 0.35f },
    };
    for (const auto& [id, value] : changes)
    {
        auto* p = findParameter (*first, hashedId (id));
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (value);
    }

    juce::MemoryBlock hostState;
    // The hosted instance's state is the wrapper's binary XML, not the plug-in's own block.
    first->getStateInformation (hostState);

    // The host keeps the component's chunk: the processor's block and the framework's trailer.
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    ASSERT_NE (wrapper, nullptr);
    // The component chunk is stored base64-encoded as the text of the IComponent child.
    const auto* componentState = wrapper->getChildByName ("IComponent");
    ASSERT_NE (componentState, nullptr);
    juce::MemoryBlock chunk;
    ASSERT_TRUE (chunk.fromBase64Encoding (componentState->getAllSubText()));
    const auto* b = static_cast<const uint8_t*> (chunk.getData());
    // At least ten bytes: a four-byte marker, a four-byte length and the terminating zero.
    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (b[0], 0x56);
    EXPECT_EQ (b[1], 0x43);
    EXPECT_EQ (b[2], 0x32);
    EXPECT_EQ (b[3], 0x21);
    // Little-endian length: bytes 10 02 00 00 give 0x210, which is 528.
    const uint32_t length = (uint32_t) b[4] | (uint32_t) b[5] << 8 | (uint32_t) b[6] << 16 | (uint32_t) b[7] << 24;
    // Strictly less, so that b[8 + length], the terminator, is inside the chunk.
    ASSERT_LT (8u + length, chunk.getSize());
    EXPECT_EQ (b[8 + length], 0);
    // The length counts only the XML text, so the zero byte after it is not parsed.
    const auto xml = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (b + 8), (int) length));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TINDERMOOR");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Tinderkin");
    EXPECT_NE (xml->getChildByName ("MIDIMAP"), nullptr);
    // The last 15 bytes, the length of the marker string, must read as the framework's trailer
    // name.
    const juce::String tail (reinterpret_cast<const char*> (b) + chunk.getSize() - 15, 15);
    EXPECT_EQ (tail, "JUCEPrivateData");

    auto second = loadPlugin();
    ASSERT_NE (second, nullptr);
    // The whole wrapper state is handed back, as a host would do it.
    second->setStateInformation (hostState.getData(), (int) hostState.getSize());

    // All 26 own parameters are compared, so the untouched ones must match as well as the changed
    // ones.
    for (int i = 0; i < 26; ++i)
        EXPECT_NEAR (second->getParameters()[i]->getValue(), first->getParameters()[i]->getValue(), 1.0e-6)
            << hostOrder[i].id;
    for (const auto& [id, value] : changes)
        EXPECT_NEAR (findParameter (*second, hashedId (id))->getValue(), value, 1.0e-6) << id;

    // And what the second instance saves again restores the same values.
    juce::MemoryBlock again;
    // A second round trip through a third instance; only mix is checked there.
    second->getStateInformation (again);
    auto third = loadPlugin();
    third->setStateInformation (again.getData(), (int) again.getSize());
    EXPECT_NEAR (findParameter (*third, hashedId ("mix"))->getValue(), 0.8f, 1.0e-6);
}
