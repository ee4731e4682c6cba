#pragma once

// The engine as the processor sees it: runs the processing model over stereo blocks in place
// and turns its published side outputs into what the editor polls. The only engine file that
// knows the framework; everything below it is plain C++.

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

#include "engine/ProcessingModel.h"
#include "engine/TunableParameters.h"

namespace tessaline
{
class TessalineProcessor
{
public:
    static constexpr int numMeters = 6;
    static constexpr int numGates = 5;

    TessalineProcessor();
    ~TessalineProcessor();

    /** Re-initialises the model and sizes the meter streams. Sample rate is not used: the
        model always runs its 48 kHz design. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Processes a stereo block in place; any other channel count passes untouched. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** The engine inputs this instance's processor writes. */
    TunableParameters& getParameters() noexcept { return parameters; }

    float getMeterLevel (int index) const noexcept; // dB, floored at -41; 0 before prepare
    int getGateState (int index) const;             // throws std::out_of_range outside 0..4
    float getMomentaryLoudness() const noexcept;
    float getShortTermLoudness() const noexcept;
    float getIntegratedLoudness() const noexcept;

    bool isPrepared() const noexcept { return prepared.load(); }

private:
    TunableParameters parameters;
    ProcessingModel model;
    juce::dsp::ProcessSpec processSpec {};
    juce::OwnedArray<juce::AudioBuffer<float>> meterBlocks;
    std::array<std::atomic<float>, numMeters> meterPeaks {};
    int peakLength = 128;
    std::array<std::atomic<int>, numGates> gateStates {};
    std::atomic<bool> prepared { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessalineProcessor)
};
} // namespace tessaline
