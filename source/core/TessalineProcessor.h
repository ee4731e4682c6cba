#pragma once

// The engine as the processor sees it: runs the processing model over stereo blocks in place
// and turns its published side outputs into what the editor polls. The framework's side of the
// engine; the model and everything below it is plain C++.

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <limits>

#include "engine/ProcessingModel.h"
#include "engine/TunableParameters.h"

namespace tessaline
{
class TessalineProcessor
{
public:
    static constexpr int numMeters = ProcessingModel::numMeters;
    static constexpr int numGates = ProcessingModel::numGates;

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
    float getMomentaryLoudness() const noexcept;    // LUFS, rounded to 0.1
    float getShortTermLoudness() const noexcept;    // LUFS, rounded to 0.1
    float getIntegratedLoudness() const noexcept;   // LUFS, rounded to 0.1

    bool isPrepared() const noexcept { return prepared.load(); }

private:
    friend struct TessalineProcessorTestAccess;

    void publishSample (size_t index) noexcept;
    void publishBlock (size_t numSamples) noexcept;

    TunableParameters parameters;
    ProcessingModel model;
    juce::dsp::ProcessSpec processSpec {};
    juce::OwnedArray<juce::AudioBuffer<float>> meterBlocks;
    std::array<std::atomic<float>, numMeters> meterPeaks {};
    int peakLength = 128;

    struct MeterLevelMemo
    {
        double valueDb = std::numeric_limits<double>::quiet_NaN();
        float level = 0.0f;
    };
    std::array<MeterLevelMemo, numMeters> meterLevelMemo {}; // the last meter value and its level
    std::array<float*, numMeters> meterStreams {};           // the streams' samples, taken when they are made
    int meteredLength = 0;                                   // stream samples a peak looks at: peakLength or fewer
    std::array<float, numMeters> blockPeaks {};              // the largest stream value so far in this block's window
    std::array<std::atomic<int>, numGates> gateStates {};
    std::atomic<bool> prepared { false };

    // The model's published loudness values, copied after each block so the message thread reads
    // each one whole.
    std::atomic<float> momentaryLoudness { 0.0f };
    std::atomic<float> shortTermLoudness { 0.0f };
    std::atomic<float> integratedLoudness { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessalineProcessor)
};
} // namespace tessaline
