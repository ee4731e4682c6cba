#pragma once

#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/DelayLine.h"
#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/GainRamp.h"
#include "engine/blocks/MovingMaximum.h"
#include "engine/blocks/OnePoleSection.h"
#include "engine/blocks/StereoFir.h"
#include "engine/blocks/WindowedSincDesign.h"

namespace tessaline
{
/** The look-ahead inter-sample peak limiter, True Peak, start-up ramp and Master Out; writes
    the output pair.

    A detector estimates the peak the waveform reaches between the samples, turns the excess over a
    fixed threshold into decibels, spreads it over time with two symmetric smoothing filters and
    divides the audio, delayed by exactly as much as the detector looks ahead, by the resulting
    divisor. */
struct PeakLimiter
{
    static constexpr std::size_t allPassStages = 15;
    static constexpr std::size_t overshootWindowLength = 32;
    static constexpr std::size_t overshootDbTaps = 103;
    static constexpr std::size_t gainExcessTaps = 203;
    static constexpr std::size_t overshootDbCentre = 51; // aligns the unsmoothed overshoot with the smoothed one
    static constexpr std::size_t audioDelay = 184;       // the window plus both filters' centres
    static constexpr int outputGainMove = 960;           // 20 ms: True Peak and Master Out glide to a new setting

    static constexpr double sampleRate = 48000.0;
    static constexpr double overshootDbCutOffHz = 2500.0;
    static constexpr double gainExcessCutOffHz = 250.0;

    struct AllPassStage
    {
        double s1 = 0.0;
        double s2 = 0.0;
    };

    struct Channel
    {
        double positiveFollower = 0.0;
        double negativeFollower = 0.0;
        double weightedOneBack = 0.0; // the weighted detector input of the previous sample
        double weightedTwoBack = 0.0; // ... and of the one before
        std::array<AllPassStage, allPassStages> allPassChain {};
        MovingMaximum<overshootWindowLength> overshootWindow;
        double channelFollower = 0.0;
        double lastExcessDb = 0.0;   // the decibels the gain excess below was last formed from
        double lastGainExcess = 1e-7; // 10^(0 / 20) - 1, raised to its floor
    };

    /** Everything initialise resets. */
    struct State
    {
        std::array<Channel, 2> channels {};
        StereoFir<overshootDbTaps> overshootDbHistory;
        DelayLine<StereoPair, overshootDbCentre> overshootDbDelay;
        double linkedFollower = 0.0;
        StereoFir<gainExcessTaps> gainExcessHistory;
        DelayLine<StereoPair, audioDelay> limiterDelayLine;
        GainRamp truePeakGain;  // from the setting in force at the first sample after initialise
        GainRamp masterOutGain; // ... limited to [0, 1]
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context) noexcept;

    State state;

    /** The smoothing filters' taps: fixed, designed when the stage is built. */
    const std::array<double, overshootDbTaps> overshootDbSmoother
        = designBlackmanSincLowPass<overshootDbTaps> (overshootDbCutOffHz / sampleRate);
    const std::array<double, gainExcessTaps> gainExcessSmoother
        = designBlackmanSincLowPass<gainExcessTaps> (gainExcessCutOffHz / sampleRate);

    // Runs on across initialise: per channel the 3 Hz asymmetry smoother, the 5500 Hz low-pass and
    // the 10 kHz high-pass of the detector's high-frequency emphasis.
    struct DetectorFilters
    {
        OnePoleSection asymmetrySmoother;
        DirectFormSection emphasisLowPass;
        OnePoleSection emphasisHighPass;
    };
    std::array<DetectorFilters, 2> detectorFilters {};
};
} // namespace tessaline
