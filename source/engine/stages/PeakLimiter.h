#pragma once

#include "engine/blocks/utilities/ModelRate.h"
#include <algorithm>
#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/filters/AllPassSections.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/DelayLine.h"
#include "engine/blocks/dynamics/GainRamp.h"
#include "engine/blocks/lanes/LaneConstants.h"
#include "engine/blocks/lanes/LaneExp.h"
#include "engine/blocks/utilities/MathConstants.h"
#include "engine/blocks/dynamics/LaneFollowers.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/dynamics/MovingMaximum.h"
#include "engine/blocks/filters/SharedFilters.h"
#include "engine/blocks/filters/StereoFir.h"
#include "engine/blocks/design/WindowedSincDesign.h"
#include "engine/stages/StereoLanes.h"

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
    static constexpr bool runsInQuads = false;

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

    static constexpr double overshootDbCutOffHz = 2500.0;
    static constexpr double gainExcessCutOffHz = 250.0;

    /** Everything initialise resets. Detector values hold both channels, left in lane 0. */
    struct State
    {
        LaneQuad signFollowers = laneConstant<LaneQuad, zeroInLanes>; // the positive side's beside the negative side's
        LanePair weightedOneBack = LanePair::both (0.0); // the weighted detector input of the previous sample
        LanePair weightedTwoBack = LanePair::both (0.0); // ... and of the one before
        // The all-pass chain, both channels in each stage: the current sample's first stages side by
        // side with the previous sample's last stages, then the current sample's middle stage alone.
        std::array<SecondOrderAllPassSection<LaneQuad>, lateStages> allPassChain {};
        SecondOrderAllPassSection<LanePair> middleAllPass;
        LanePair middleOut = LanePair::both (0.0);    // the middle stage's output of the previous sample
        LanePair earlyPeak = LanePair::both (0.0);    // the previous sample's peak over the signals up to it
        bool previousSampleRan = false;               // whether there is a previous sample to finish (tested off
                                                      // the usual path: no window rests before it is set)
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
    /** One sample, in the form of the chain it is compiled into. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&) noexcept {}

    State state;

    /** The smoothing filters' taps: fixed, designed when the stage is built. */
    const std::array<double, overshootDbTaps> overshootDbSmoother
        = designBlackmanSincLowPass<overshootDbTaps> (overshootDbCutOffHz / modelRate);
    const std::array<double, gainExcessTaps> gainExcessSmoother
        = designBlackmanSincLowPass<gainExcessTaps> (gainExcessCutOffHz / modelRate);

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

    /** The same where a window is not resting or an overshoot is above 1, and in the first sample
        after initialise (whose windows are not resting yet): kept out of the step's code, which then
        needs fewer registers and no first-sample test on its usual path. */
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

namespace peakLimiterDetail
{
    // Asymmetry weighting: a waveform whose positive and negative peaks differ is detected as louder.
    inline constexpr double asymmetryFollowerRate = 0.0003; // per sample: a time constant of about 69 ms
    inline constexpr double asymmetryFollowerOffset = 0.01;

    // High-frequency emphasis: the 5500 Hz low-pass delays by about two samples, which the
    // two-samples-old input matches; the detector adds the shared 10 kHz high-pass.
    inline constexpr DirectFormCoefficients lowPass5500Hz
        = DirectFormCoefficients::lowPass (0.08462538225744402, -1.0255429036851946, 0.3640444327149709);
    inline constexpr double emphasisDirect = 1.135;
    inline constexpr double emphasisLowPassed = 0.135;
    inline constexpr double detectorHighPassWeight = 2.05;
    inline constexpr double detectorScale = 1.059;

    // Peak estimate: all-pass pairs that each delay low frequencies by about 1.865 samples, so the
    // sixteen signals sample the waveform at spread-out fractional positions.
    inline constexpr double allPassCoefficient = 0.035;
    inline constexpr double allPassCoefficientLow = 0.0;
    inline constexpr double allPassCoefficientHigh = 0.999999999;

    // Overshoot: the peak raised by 6.5 dB less a 0.5 dB offset.
    inline constexpr double overshootSlope = 2.113489039836647;
    inline constexpr double overshootOffset = 1.0592537251772889;
    inline constexpr double overshootFloor = 1e-5;
    inline constexpr double overshootDbFloor = 1e-11;

    // Each channel's follower of its unsmoothed overshoot decibels: it attacks while the decibels rise
    // above it by more than the rise, else falls towards 0 at the release rate, which is the limiter's
    // release (the gain excess follows the largest of the followers and the unsmoothed decibels).
    inline constexpr double channelFollowerRise = 0.0001;    // dB
    inline constexpr double channelFollowerAttack = 0.005;   // per sample: a time constant of about 4.2 ms
    inline constexpr double channelFollowerRelease = 0.0005; // per sample: a time constant of about 42 ms

    inline constexpr double linkedInputFloor = 1e-15;
    inline constexpr double linkedDifferenceFloor = 0.000316;
    // The linked follower attacks while the louder smoothed overshoot rises above it, holds while the
    // overshoot stays near it, and drops to 0 within a millisecond once the overshoot falls below 0.944 of it.
    inline constexpr double linkedRise = 0.01;
    inline constexpr double linkedReleaseRatio = 0.944;
    inline constexpr double linkedAttack = 0.0055;  // per sample: a time constant of about 3.8 ms
    inline constexpr double linkedRelease = 0.07;   // per sample: a time constant of about 0.29 ms
    inline constexpr double linkedHold = 1e-15;     // per sample: in effect held (a time constant of some 660 years)

    inline constexpr double channelFollowerShare = 0.85;
    inline constexpr double gainExcessFloor = 1e-7;
    inline constexpr double decibelsToExponent = math::ln10Over20; // 10^(x / 20) = e^(x this)
    inline constexpr double divisorScale = 0.55;

    inline constexpr double masterOutLow = 0.0;
    inline constexpr double masterOutHigh = 1.0;

    // The emphasis runs scaled by the detector's scale throughout: the low-passed share and the
    // high-pass weight are taken in their filters' gains.
    inline constexpr DirectFormCoefficients scaledLowPass5500Hz { detectorScale * emphasisLowPassed * lowPass5500Hz.g, lowPass5500Hz.a1,
                                                                  lowPass5500Hz.a2, lowPass5500Hz.b1 };
    inline constexpr OnePoleCoefficients weightedHighPass10kHz { detectorHighPassWeight * highPass10kHz.b, highPass10kHz.p };
    inline constexpr double scaledEmphasisDirect = detectorScale * emphasisDirect;

    // Each stage is the first-order all-pass (k + z^-1) / (1 + k z^-1) twice: one second-order
    // all-pass with a1 = 2 k, a2 = k^2.
    inline constexpr auto allPassK = limitTo (allPassCoefficient, allPassCoefficientLow, allPassCoefficientHigh);
    template <typename Lanes>
    inline const typename SecondOrderAllPassSection<Lanes>::Coefficients allPassStage { Lanes::both (2.0 * allPassK),
                                                                                        Lanes::both (allPassK * allPassK) };
} // namespace peakLimiterDetail

inline void PeakLimiter::run (ChainSignals& s, const StageContext& context) noexcept
{
    using namespace peakLimiterDetail;

    using L = LanePair;
    auto& st = state;
    const auto x = lanesOf (s.limiterInput);

    // Asymmetry weighting of the detector input.
    // Each side of the waveform has its follower, both sides side by side.
    const auto sides = LaneQuad::of (x, laneConstant<L, zeroInLanes> - x);
    st.signFollowers = gatedFollower (st.signFollowers, max (laneConstant<LaneQuad, zeroInLanes>, max (laneConstant<LaneQuad, zeroInLanes>, sides) - laneConstant<LaneQuad, asymmetryFollowerOffset>),
                                      laneConstant<LaneQuad, asymmetryFollowerRate>);
    const auto asymmetry = asymmetrySmoother.lowPass (st.signFollowers.first() - st.signFollowers.second(), laneConstant<LaneOnePoleSection::Coefficients, smoother3Hz>);
    const auto u = (abs (asymmetry) + laneConstant<L, oneInLanes>) * x;

    // High-frequency emphasis.
    const auto v = laneConstant<L, scaledEmphasisDirect> * st.weightedTwoBack - emphasisLowPass.process (u, laneConstant<LaneDirectFormSection::Coefficients, scaledLowPass5500Hz>);
    st.weightedTwoBack = st.weightedOneBack;
    st.weightedOneBack = u;
    const auto signal = emphasisHighPass.highPass (v, laneConstant<LaneOnePoleSection::Coefficients, weightedHighPass10kHz>) - v;

    // Peak estimate over the all-pass chain. Nothing this sample puts out depends on it: the
    // overshoot smoothing's newest tap is 0, and the divisor takes the smoothed decibels of the
    // previous sample on. So the chain runs a sample late in its last stages, which then share the
    // vector operations of the first stages of the current sample: the previous sample's middle
    // output goes through the late stages beside the current sample's signal, and the previous
    // sample's peak is finished here, one sample on.
    auto chain = LaneQuad::of (signal, st.middleOut);
    auto peaks = abs (chain);
    for (auto& stage : st.allPassChain)
    {
        chain = stage.process (chain, allPassStage<LaneQuad>);
        peaks = max (peaks, abs (chain));
    }
    st.middleOut = st.middleAllPass.process (chain.first(), allPassStage<LanePair>);
    const auto previousPeak = max (st.earlyPeak, peaks.second());
    st.earlyPeak = max (peaks.first(), abs (st.middleOut));

    // The previous sample's overshoot decibels (zeros in the first sample after initialise, which
    // has no previous sample to finish).
    const auto overshootDb = overshootDecibels (max (laneConstant<L, overshootFloor>, laneConstant<L, overshootSlope> * previousPeak - laneConstant<L, overshootOffset>));

    const auto smoothed = state.overshootDbHistory.process (LanePair::of (overshootDb[0], overshootDb[1]), overshootDbFilter);
    const auto centred = state.overshootDbDelay.oldest();
    state.overshootDbDelay.push ({ overshootDb[0], overshootDb[1] });

    // One follower for both channels, on the louder smoothed overshoot.
    {
        const auto linkedInput = std::max (std::max (smoothed.lane0(), smoothed.lane1()), linkedInputFloor);
        auto& fl = state.linkedFollower;
        const auto rising = std::max (linkedInput - fl, linkedDifferenceFloor) > linkedRise;
        const auto rate = rising ? linkedAttack
                        : std::max (linkedInput - linkedReleaseRatio * fl, linkedDifferenceFloor) <= linkedRise ? linkedRelease
                                                                                                              : linkedHold;
        const auto target = rising ? linkedInput : 0.0;
        fl += rate * (target - fl);
    }

    const auto unsmoothed = lanesOf (centred);
    {
        auto& fc = st.channelFollower;
        const auto rise = max (laneConstant<L, zeroInLanes>, unsmoothed) - fc;
        fc = fc + selectLess (laneConstant<L, channelFollowerRise>, rise, laneConstant<L, channelFollowerAttack>, laneConstant<L, channelFollowerRelease>)
                      * (selectLess (laneConstant<L, channelFollowerRise>, rise, unsmoothed, laneConstant<L, zeroInLanes>) - fc);
    }

    const auto excess = max (laneConstant<L, zeroInLanes>, max (max (laneConstant<L, channelFollowerShare> * st.channelFollower, unsmoothed), L::both (st.linkedFollower)));
    // The gain excess is the same for the same decibels, so it is formed again only when a channel's
    // decibels changed, which is nearly every sample while the limiter works: both channels at once,
    // 10^(x / 20) as e^(x ln 10 / 20) in the lanes (within a rounding or two of the power function).
    const auto unchanged = excess == st.lastExcessDb;
    if (! (unchanged.lane0() && unchanged.lane1()))
    {
        st.lastGainExcess = max (laneConstant<L, gainExcessFloor>, exponentialLanes (excess * laneConstant<L, decibelsToExponent>) - laneConstant<L, oneInLanes>);
        st.lastExcessDb = excess;
    }

    const auto spread = state.gainExcessHistory.process (st.lastGainExcess, gainExcessFilter);
    const auto divisor = laneConstant<L, oneInLanes> + laneConstant<L, divisorScale> * spread;

    const auto outputGain = state.truePeakGain.next (context.inputs.truePeakGain, outputGainMove);
    const auto masterOut = state.masterOutGain.next (limitTo (context.inputs.masterOutGain, masterOutLow, masterOutHigh), outputGainMove);
    const auto rampAndMaster = s.startupRamp * masterOut;
    const auto delayed = lanesOf (state.limiterDelayLine.oldest());
    s.output = stereoOf (delayed / divisor * L::both (outputGain) * L::both (rampAndMaster));
    state.limiterDelayLine.push (s.limiterInput);

    s.limiterDivisorMax = std::max (divisor.lane0(), divisor.lane1());
}

inline std::array<double, 2> PeakLimiter::overshootDecibels (LanePair overshoot) noexcept
{
    using namespace peakLimiterDetail;

    using L = LanePair;
    auto& st = state;

    // The usual case, both windows resting and neither overshoot above 1, decided for both at once.
    const auto atOrBelowOne = overshoot <= laneConstant<L, oneInLanes>;
    if (atOrBelowOne.lane0() && atOrBelowOne.lane1() && st.samplesAtOrBelowOne[0] >= overshootWindowLength
        && st.samplesAtOrBelowOne[1] >= overshootWindowLength)
        return { overshootDbFloor, overshootDbFloor };
    return windowedOvershootDecibels (overshoot);
}
} // namespace tessaline
