#pragma once

// One of the processor's two level meters (peak or RMS) for up to two channels.
//
// The audio thread pushes each block into a MeterFifo and counts how far the display ought
// to have advanced; the message thread measures the latest window, retargets the display
// smoother and applies the counted advance itself. The smoothers therefore belong to the
// reader alone and the threads share nothing but atomics.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/MeterFifo.h"

namespace tessaline
{
class LevelMeter
{
public:
    enum class Measure
    {
        peak,
        rms
    };

    /** A value below the bottom of the editor's scale: shown before the meter runs. */
    static constexpr float notMeasuring = -61.0f;
    static constexpr float silenceDecibels = -100.0f;
    static constexpr int maxChannels = 2;
    /** History is sized once for this rate; higher rates keep this much history. */
    static constexpr double highestSampleRate = 192000.0;
    /** Extra display steps per block, so a falling meter settles quicker than its ramp. */
    static constexpr int extraStepsPerBlock = 2048;

    /** Allocates everything the meter will ever need (message thread, before audio runs). */
    LevelMeter (Measure measureToUse, int windowLengthToUse, float releaseSecondsToUse);

    /** New rate or layout: fresh history of (int) sampleRate + 1 samples, displays at -100 dB
        with a ramp of floor (release × sampleRate) steps. Called while no block runs. */
    void prepare (double sampleRate, int numChannels, int maximumBlockSize);

    /** Audio thread: one block (or piece of one) of the signal to be metered. */
    void pushBlock (const juce::AudioBuffer<float>& source, int startSample, int numSamples) noexcept;

    /** Message thread: the displayed level in dB. */
    float getLevel (int channel);

    /** The window the next reading measures: the nominal length, shortened when the history
        minus the largest block cannot hold it (very low sample rates). */
    int getActiveWindowLength() const noexcept { return activeWindowLength.load(); }
    int getRampSteps() const noexcept { return rampSteps.load(); }
    const MeterFifo& getFifo() const noexcept { return fifo; }

private:
    float measureWindow (int numSamples) const noexcept;
    static bool isSameTarget (float a, float b) noexcept;

    const Measure measure;
    const int windowLength;
    const float releaseSeconds;

    MeterFifo fifo;
    std::array<std::atomic<std::int64_t>, maxChannels> pendingSteps {};
    std::atomic<int> rampSteps { 0 };
    std::atomic<int> activeWindowLength { 0 };
    std::atomic<unsigned int> generation { 0 };
    std::atomic<bool> ready { false };

    // Reader only.
    std::vector<float> scratch;
    std::array<juce::SmoothedValue<float>, maxChannels> smoothers;
    unsigned int seenGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE (LevelMeter)
};
} // namespace tessaline
