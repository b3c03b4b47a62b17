#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// A tempo or position outside what any host offers (NaN, infinities, zero, negative tempos,
// absurd values) counts as not reported. Real host tempos pass unchanged, also those the
// engine limits to its own 20..400 BPM.
constexpr double lowestHostBpm = 1.0;
constexpr double highestHostBpm = 1000.0;
constexpr double furthestHostPpq = 1.0e9; // quarter notes, about 16 years at 120 BPM

bool isHostTempo (double bpm)
{
    return bpm >= lowestHostBpm && bpm <= highestHostBpm; // false for NaN too
}

bool isHostPosition (double ppq)
{
    return std::abs (ppq) <= furthestHostPpq;
}
} // namespace

TindermoorProcessor::~TindermoorProcessor() = default;

const juce::String TindermoorProcessor::getName() const { return "Tindermoor"; }

void TindermoorProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);

    // The engine's xorshift generator must never be seeded with 0: it would stay 0 for ever.
    auto seed = (uint32_t) juce::Random::getSystemRandom().nextInt();
    engine.rng = seed != 0 ? seed : 0x9E3779B9u;

    scratch.setSize (2, juce::jmax (0, maximumExpectedSamplesPerBlock));

    inputPeak[0] = inputPeak[1] = 0.0f;
    monoSide = -1;
}

void TindermoorProcessor::releaseResources() {}

void TindermoorProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();

    // MIDI drives the learned targets and is consumed: nothing leaves the plug-in.
    if (! midiMessages.isEmpty())
    {
        if (midi.process (midiMessages))
            tapTempo();
        midiMessages.clear();
    }

    // Tempo and grid: the host's when Host Sync is on and it reports them.
    const float knobBpm = tempoValue.load();
    float bpm = knobBpm;
    bool hostSync = false, hostPlaying = false;
    double ppq = 0.0;
    int sync = 0;

    if (syncValue.load() > 0.5f)
    {
        sync = 2;

        if (auto* head = getPlayHead())
        {
            if (const auto position = head->getPosition())
            {
                const auto hostBpm = position->getBpm();
                const auto hostPpq = position->getPpqPosition();
                const bool hasPpq = hostPpq.hasValue() && isHostPosition (*hostPpq);

                if (hasPpq)
                    ppq = *hostPpq;

                if (hostBpm.hasValue() && isHostTempo (*hostBpm))
                {
                    bpm = (float) *hostBpm;
                    hostSync = true;
                    hostPlaying = hasPpq && position->getIsPlaying();
                    sync = hostPlaying ? 3 : 1;
                }
            }
        }
    }

    effectiveBpm.store (bpm);
    syncState.store (sync);

    params.mix = mixValue.load();
    params.tempoBpm = bpm;
    params.division = (int32_t) divisionValue.load();
    params.pitch = pitchValue.load();
    params.pitchSnap = true;
    params.sustain = sustainValue.load();
    params.freeze = freezeValue.load() > 0.5f;
    params.reverse = reverseValue.load() > 0.5f;
    params.glitch = glitchValue.load();
    params.dimension = dimensionValue.load();
    params.lofi = lofiValue.load();
    params.downsample = downsampleValue.load();
    params.smear = smearValue.load();
    params.filter = filterValue.load();
    params.reverb = reverbValue.load();
    params.satDrive = satDriveValue.load();
    params.satBias = 0.5f;
    params.autoThreshold = true;
    params.spread = spreadValue.load();
    params.lofiMod = lofiModValue.load();
    params.decay = decayValue.load();
    params.reverbLowCut = reverbLowCutValue.load();
    params.reverbMod = reverbModValue.load() > 0.5f;
    params.inFx = inFxValue.load() > 0.5f;
    params.tilt = tiltValue.load() > 0.5f;
    params.hostSync = hostSync;
    params.hostPlaying = hostPlaying;
    params.ppqPosition = ppq;
    engine.params = params;

    // Grows on the audio thread only when a block outgrows every earlier one.
    if (scratch.getNumSamples() < n)
        scratch.setSize (2, n, false, false, true);

    float* L = scratch.getWritePointer (0);
    float* R = scratch.getWritePointer (1);

    if (ins >= 2)
    {
        const float* in0 = buffer.getReadPointer (0);
        const float* in1 = buffer.getReadPointer (1);

        // Decaying peaks (0.8 s time constant) tell a one-sided stereo input from a real one.
        const float k = std::exp ((float) n / ((float) engine.sampleRate * -0.8f));
        const float blockPeak[2] { buffer.getMagnitude (0, 0, n), buffer.getMagnitude (1, 0, n) };

        for (int c = 0; c < 2; ++c)
            inputPeak[c] = juce::jmax (inputPeak[c] * k, blockPeak[c]);

        const float left = inputPeak[0], right = inputPeak[1];

        // Near silence says nothing about the sides, so a fade-out never flips the choice.
        if (juce::jmax (left, right) > 0.001f)
        {
            if (monoSide < 0)
            {
                if (right < 0.01f * left)
                    monoSide = 0;
                else if (left < 0.01f * right)
                    monoSide = 1;
            }
            else
            {
                const float chosen = inputPeak[monoSide], other = inputPeak[1 - monoSide];
                if (other > 0.05f * chosen)
                    monoSide = -1;
            }
        }

        if (inModeValue.load() >= 0.5f)
        {
            std::copy (in0, in0 + n, L);
            std::copy (in1, in1 + n, R);
        }
        else if (monoSide >= 0)
        {
            const float* src = monoSide == 0 ? in0 : in1;
            std::copy (src, src + n, L);
            std::copy (src, src + n, R);
        }
        else
        {
            for (int i = 0; i < n; ++i)
                L[i] = R[i] = (in0[i] + in1[i]) * 0.5f;
        }
    }
    else if (ins == 1)
    {
        const float* in0 = buffer.getReadPointer (0);
        std::copy (in0, in0 + n, L);
        std::copy (in0, in0 + n, R);
    }
    else
    {
        std::fill (L, L + n, 0.0f);
        std::fill (R, R + n, 0.0f);
    }

    engine.process (L, R, n);

    if (outModeValue.load() < 0.5f)
        for (int i = 0; i < n; ++i)
            L[i] = R[i] = (L[i] + R[i]) * 0.5f;

    if (outs >= 2)
    {
        buffer.copyFrom (0, 0, L, n);
        buffer.copyFrom (1, 0, R, n);
    }
    else if (outs == 1)
    {
        float* out = buffer.getWritePointer (0);
        for (int i = 0; i < n; ++i)
            out[i] = (L[i] + R[i]) * 0.5f;
    }

    inputLevel.store (engine.envFast);
    detectorThreshold.store (engine.threshold);
    capturePending.store (engine.capturePending);
}

double TindermoorProcessor::getTailLengthSeconds() const { return 20.0; }
bool TindermoorProcessor::acceptsMidi() const { return true; }
bool TindermoorProcessor::producesMidi() const { return false; }
bool TindermoorProcessor::isMidiEffect() const { return false; }

// The plate editor arrives later; until then hosts show their generic parameter view.
juce::AudioProcessorEditor* TindermoorProcessor::createEditor() { return nullptr; }
bool TindermoorProcessor::hasEditor() const { return false; }

int TindermoorProcessor::getNumPrograms() { return 1; }
int TindermoorProcessor::getCurrentProgram() { return 0; }
void TindermoorProcessor::setCurrentProgram (int) {}
// Hosts list the one program, and a nameless one fails the VST3 validator.
const juce::String TindermoorProcessor::getProgramName (int) { return getName(); }
void TindermoorProcessor::changeProgramName (int, const juce::String&) {}

bool TindermoorProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto monoOrStereo = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    return monoOrStereo (layouts.getMainOutputChannelSet()) && monoOrStereo (layouts.getMainInputChannelSet());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TindermoorProcessor();
}
