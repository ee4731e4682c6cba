#pragma once

#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/AllPassSections.h"
#include "engine/blocks/DelayLine.h"
#include "engine/blocks/GainRamp.h"
#include "engine/blocks/LanePair.h"
#include "engine/blocks/LaneSections.h"
#include "engine/blocks/MovingMaximum.h"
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

    // The peak estimate of a sample is finished in the next one (see run), where the smoothing of the
    // overshoot decibels takes it one tap on: their newest tap is 0, so the filter leaves it out, and
    // the unsmoothed decibels are delayed one sample less.
    static constexpr std::size_t overshootDbSmoothedTaps = overshootDbTaps - 2;
    static constexpr std::size_t overshootDbLateDelay = overshootDbCentre - 1;

    // The all-pass stages whose sample is the current one; the rest run on the previous sample.
    static constexpr std::size_t currentStages = allPassStages / 2 + 1;
    static constexpr std::size_t lateStages = allPassStages - currentStages;
    static constexpr std::size_t audioDelay = 184;       // the window plus both filters' centres
    static constexpr int outputGainMove = 960;           // 20 ms: True Peak and Master Out glide to a new setting

    static constexpr double sampleRate = 48000.0;
    static constexpr double overshootDbCutOffHz = 2500.0;
    static constexpr double gainExcessCutOffHz = 250.0;

    /** Everything initialise resets. Detector values hold both channels, left in lane 0. */
    struct State
    {
        LaneQuad signFollowers = LaneQuad::both (0.0); // the positive side's beside the negative side's
        LanePair weightedOneBack = LanePair::both (0.0); // the weighted detector input of the previous sample
        LanePair weightedTwoBack = LanePair::both (0.0); // ... and of the one before
        // The all-pass chain, both channels in each stage: the current sample's first stages side by
        // side with the previous sample's last stages, then the current sample's middle stage alone.
        std::array<SecondOrderAllPassSection<LaneQuad>, lateStages> allPassChain {};
        SecondOrderAllPassSection<LanePair> middleAllPass;
        LanePair middleOut = LanePair::both (0.0);    // the middle stage's output of the previous sample
        LanePair earlyPeak = LanePair::both (0.0);    // the previous sample's peak over the signals up to it
        bool previousSampleRan = false;               // whether there is a previous sample to finish
        std::array<MovingMaximum<overshootWindowLength>, 2> overshootWindow {};
        std::array<std::size_t, 2> samplesAtOrBelowOne {}; // how long each channel's overshoot has stayed at or below 1
        StereoFir<overshootDbSmoothedTaps> overshootDbHistory;
        DelayLine<StereoPair, overshootDbLateDelay> overshootDbDelay;
        double linkedFollower = 0.0;
        LanePair channelFollower = LanePair::both (0.0);
        LanePair lastExcessDb = LanePair::both (0.0);      // the decibels the gain excess below was last formed from
        LanePair lastGainExcess = LanePair::both (1e-7);   // 10^(0 / 20) - 1, raised to its floor
        StereoFir<gainExcessTaps> gainExcessHistory;
        DelayLine<StereoPair, audioDelay> limiterDelayLine;
        GainRamp truePeakGain;  // from the setting in force at the first sample after initialise
        GainRamp masterOutGain; // ... limited to [0, 1]
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;

    /** The step itself; step runs it compiled for AVX where the processor has it. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&) noexcept {}

    State state;

    /** The smoothing filters' taps: fixed, designed when the stage is built. */
    const std::array<double, overshootDbTaps> overshootDbSmoother
        = designBlackmanSincLowPass<overshootDbTaps> (overshootDbCutOffHz / sampleRate);
    const std::array<double, gainExcessTaps> gainExcessSmoother
        = designBlackmanSincLowPass<gainExcessTaps> (gainExcessCutOffHz / sampleRate);

    /** The taps as the filters run them: the overshoot's without its two zero ends. */
    const StereoFir<overshootDbSmoothedTaps>::Taps overshootDbFilter = StereoFir<overshootDbSmoothedTaps>::Taps::of (
        withoutEnds (overshootDbSmoother));
    const StereoFir<gainExcessTaps>::Taps gainExcessFilter = StereoFir<gainExcessTaps>::Taps::of (gainExcessSmoother);

    // Run on across initialise, both channels in each: the 3 Hz asymmetry smoother, the 5500 Hz
    // low-pass and the 10 kHz high-pass of the detector's high-frequency emphasis.
    LaneOnePoleSection asymmetrySmoother;
    LaneDirectFormSection emphasisLowPass;
    LaneOnePoleSection emphasisHighPass;

private:
    /** Each channel's overshoot decibels from its overshoot, through its window. */
    inline std::array<double, 2> overshootDecibels (LanePair overshoot) noexcept;

    /** The same where a window is not resting or an overshoot is above 1: kept out of the step's
        code, which then needs fewer registers on its usual path. */
#if defined(__GNUC__)
    __attribute__ ((noinline))
#endif
    std::array<double, 2> windowedOvershootDecibels (LanePair overshoot) noexcept;

    template <std::size_t N>
    static std::array<double, N - 2> withoutEnds (const std::array<double, N>& taps) noexcept
    {
        std::array<double, N - 2> inner {};
        for (std::size_t j = 0; j < inner.size(); ++j)
            inner[j] = taps[j + 1];
        return inner;
    }
};
} // namespace tessaline
