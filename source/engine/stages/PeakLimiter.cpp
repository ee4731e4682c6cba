#include "engine/stages/PeakLimiter.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/LaneFollowers.h"
#include "engine/blocks/NonFiniteStates.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
namespace
{
    // Asymmetry weighting: a waveform whose positive and negative peaks differ is detected as louder.
    constexpr double asymmetryFollowerRate = 0.0003; // about 70 ms
    constexpr double asymmetryFollowerOffset = 0.01;
    constexpr OnePoleCoefficients smoother3Hz { 0.00019631099779788275, 0.9996073780044044 };

    // High-frequency emphasis: the 5500 Hz low-pass delays by about two samples, which the
    // two-samples-old input matches.
    constexpr DirectFormCoefficients lowPass5500Hz
        = DirectFormCoefficients::lowPass (0.08462538225744402, -1.0255429036851946, 0.3640444327149709);
    constexpr double emphasisDirect = 1.135;
    constexpr double emphasisLowPassed = 0.135;
    constexpr OnePoleCoefficients highPass10kHz { 0.5658262487936979, 0.13165249758739586 };
    constexpr double detectorHighPassWeight = 2.05;
    constexpr double detectorScale = 1.059;

    // Peak estimate: all-pass pairs that each delay low frequencies by about 1.865 samples, so the
    // sixteen signals sample the waveform at spread-out fractional positions.
    constexpr double allPassCoefficient = 0.035;
    constexpr double allPassCoefficientLow = 0.0;
    constexpr double allPassCoefficientHigh = 0.999999999;

    // Overshoot: the peak raised by 6.5 dB less a 0.5 dB offset.
    constexpr double overshootSlope = 2.113489039836647;
    constexpr double overshootOffset = 1.0592537251772889;
    constexpr double overshootFloor = 1e-5;
    constexpr double overshootDbFloor = 1e-11;

    constexpr double channelFollowerRise = 0.0001;
    constexpr double channelFollowerAttack = 0.005;
    constexpr double channelFollowerRelease = 0.0005;

    constexpr double linkedInputFloor = 1e-15;
    constexpr double linkedDifferenceFloor = 0.000316;
    constexpr double linkedRise = 0.01;
    constexpr double linkedReleaseRatio = 0.944;
    constexpr double linkedAttack = 0.0055;
    constexpr double linkedRelease = 0.07;
    constexpr double linkedHold = 1e-15;

    constexpr double channelFollowerShare = 0.85;
    constexpr double gainExcessFloor = 1e-7;
    constexpr double divisorScale = 0.55;

    constexpr double masterOutLow = 0.0;
    constexpr double masterOutHigh = 1.0;

    double decibelsOver (double overshoot) noexcept
    {
        if (overshoot <= 1.0) // 20 log10 (1) is exactly 0: skip the logarithm
            return overshootDbFloor;

        const auto db = 20.0 * std::log10 (std::max (overshoot, 1.0));
        return std::max (db, overshootDbFloor);
    }

    // The detector's constants in both lanes, kept in memory for the lane operations to read.
    namespace lanes
    {
        const auto zero = LanePair::both (0.0);
        const auto one = LanePair::both (1.0);
        const auto zeroQuad = LaneQuad::both (0.0);
        const auto asymmetryFollowerOffset = LaneQuad::both (tessaline::asymmetryFollowerOffset);
        const auto asymmetryFollowerRate = LaneQuad::both (tessaline::asymmetryFollowerRate);
        const auto smoother3Hz = LaneOnePoleSection::Coefficients::of (tessaline::smoother3Hz);
        // The emphasis runs scaled by the detector's scale throughout: the low-passed share and the
        // high-pass weight are taken in their filters' gains.
        const auto lowPass5500Hz = LaneDirectFormSection::Coefficients::of (DirectFormCoefficients {
            detectorScale * emphasisLowPassed * tessaline::lowPass5500Hz.g, tessaline::lowPass5500Hz.a1,
            tessaline::lowPass5500Hz.a2, tessaline::lowPass5500Hz.b1 });
        const auto highPass10kHz = LaneOnePoleSection::Coefficients::of (
            OnePoleCoefficients { detectorHighPassWeight * tessaline::highPass10kHz.b, tessaline::highPass10kHz.p });
        const auto emphasisDirect = LanePair::both (detectorScale * tessaline::emphasisDirect);
        // Each stage is the first-order all-pass (k + z^-1) / (1 + k z^-1) twice: one second-order
        // all-pass with a1 = 2 k, a2 = k^2.
        constexpr auto allPassK = limitTo (tessaline::allPassCoefficient, allPassCoefficientLow, allPassCoefficientHigh);
        const SecondOrderAllPassSection<LanePair>::Coefficients allPassPair { LanePair::both (2.0 * allPassK),
                                                                             LanePair::both (allPassK * allPassK) };
        const SecondOrderAllPassSection<LaneQuad>::Coefficients allPassQuad { LaneQuad::both (2.0 * allPassK),
                                                                             LaneQuad::both (allPassK * allPassK) };
        const auto overshootFloor = LanePair::both (tessaline::overshootFloor);
        const auto overshootSlope = LanePair::both (tessaline::overshootSlope);
        const auto overshootOffset = LanePair::both (tessaline::overshootOffset);
        const auto channelFollowerRise = LanePair::both (tessaline::channelFollowerRise);
        const auto channelFollowerAttack = LanePair::both (tessaline::channelFollowerAttack);
        const auto channelFollowerRelease = LanePair::both (tessaline::channelFollowerRelease);
        const auto channelFollowerShare = LanePair::both (tessaline::channelFollowerShare);
        const auto divisorScale = LanePair::both (tessaline::divisorScale);
    } // namespace lanes
} // namespace

void PeakLimiter::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (asymmetrySmoother, emphasisLowPass, emphasisHighPass);
}

void PeakLimiter::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestForm (*this, s, context);
}

inline void PeakLimiter::run (ChainSignals& s, const StageContext& context) noexcept
{
    using L = LanePair;
    auto& st = state;
    const auto x = lanesOf (s.limiterInput);

    // Asymmetry weighting of the detector input.
    // Each side of the waveform has its follower, both sides side by side.
    const auto sides = LaneQuad::of (x, lanes::zero - x);
    st.signFollowers = gatedFollower (st.signFollowers, max (lanes::zeroQuad, max (lanes::zeroQuad, sides) - lanes::asymmetryFollowerOffset),
                                      lanes::asymmetryFollowerRate);
    const auto asymmetry = asymmetrySmoother.lowPass (st.signFollowers.first() - st.signFollowers.second(), lanes::smoother3Hz);
    const auto u = (abs (asymmetry) + lanes::one) * x;

    // High-frequency emphasis.
    const auto v = lanes::emphasisDirect * st.weightedTwoBack - emphasisLowPass.process (u, lanes::lowPass5500Hz);
    st.weightedTwoBack = st.weightedOneBack;
    st.weightedOneBack = u;
    const auto signal = emphasisHighPass.highPass (v, lanes::highPass10kHz) - v;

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
        chain = stage.process (chain, lanes::allPassQuad);
        peaks = max (peaks, abs (chain));
    }
    st.middleOut = st.middleAllPass.process (chain.first(), lanes::allPassPair);
    const auto previousPeak = max (st.earlyPeak, peaks.second());
    st.earlyPeak = max (peaks.first(), abs (st.middleOut));

    // The previous sample's overshoot decibels; before the first sample after initialise the
    // filters' histories hold zeros.
    std::array<double, 2> overshootDb {};
    if (st.previousSampleRan)
        overshootDb = overshootDecibels (max (lanes::overshootFloor, lanes::overshootSlope * previousPeak - lanes::overshootOffset));
    st.previousSampleRan = true;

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
        const auto rise = max (lanes::zero, unsmoothed) - fc;
        fc = fc + selectLess (lanes::channelFollowerRise, rise, lanes::channelFollowerAttack, lanes::channelFollowerRelease)
                      * (selectLess (lanes::channelFollowerRise, rise, unsmoothed, lanes::zero) - fc);
    }

    const auto excess = max (lanes::zero, max (max (lanes::channelFollowerShare * st.channelFollower, unsmoothed), L::both (st.linkedFollower)));
    // The power is the same for the same decibels, so it is formed again only for a channel whose
    // decibels changed.
    const auto unchanged = excess == st.lastExcessDb;
    if (! (unchanged.lane0() && unchanged.lane1()))
    {
        const auto gainExcessOf = [] (double excessDb) { return std::max (gainExcessFloor, powChecked (10.0, excessDb / 20.0) - 1.0); };
        st.lastGainExcess = LanePair::of (unchanged.lane0() ? st.lastGainExcess.lane0() : gainExcessOf (excess.lane0()),
                                          unchanged.lane1() ? st.lastGainExcess.lane1() : gainExcessOf (excess.lane1()));
        st.lastExcessDb = excess;
    }

    const auto spread = state.gainExcessHistory.process (st.lastGainExcess, gainExcessFilter);
    const auto divisor = lanes::one + lanes::divisorScale * spread;

    const auto outputGain = state.truePeakGain.next (context.inputs.truePeakGain, outputGainMove);
    const auto masterOut = state.masterOutGain.next (limitTo (context.inputs.masterOutGain, masterOutLow, masterOutHigh), outputGainMove);
    const auto rampAndMaster = s.startupRamp * masterOut;
    const auto delayed = lanesOf (state.limiterDelayLine.oldest());
    s.output = stereoOf (delayed / divisor * L::both (outputGain) * L::both (rampAndMaster));
    state.limiterDelayLine.push (s.limiterInput);

    s.limiterDivisorMax = std::max (divisor.lane0(), divisor.lane1());
}

std::array<double, 2> PeakLimiter::overshootDecibels (LanePair overshoot) noexcept
{
    auto& st = state;

    // The usual case, both windows resting and neither overshoot above 1, decided for both at once.
    const auto atOrBelowOne = overshoot <= lanes::one;
    if (atOrBelowOne.lane0() && atOrBelowOne.lane1() && st.samplesAtOrBelowOne[0] >= overshootWindowLength
        && st.samplesAtOrBelowOne[1] >= overshootWindowLength)
        return { overshootDbFloor, overshootDbFloor };
    return windowedOvershootDecibels (overshoot);
}

std::array<double, 2> PeakLimiter::windowedOvershootDecibels (LanePair overshoot) noexcept
{
    auto& st = state;
    const std::array<double, 2> overshoots { overshoot.lane0(), overshoot.lane1() };
    std::array<double, 2> overshootDb {};
    for (std::size_t c = 0; c < 2; ++c)
    {
        // Only an overshoot above 1 gives decibels, so once a whole window has stayed at or below 1
        // its maximum cannot matter: the window rests until an overshoot above 1 comes, which outlasts
        // and exceeds everything the resting window holds.
        auto& resting = st.samplesAtOrBelowOne[c];
        auto& window = st.overshootWindow[c];
        if (overshoots[c] <= 1.0)
        {
            if (resting >= overshootWindowLength)
            {
                overshootDb[c] = overshootDbFloor;
                continue;
            }
            ++resting;
        }
        else
        {
            if (resting >= overshootWindowLength)
                window.reset();
            resting = 0;
        }
        overshootDb[c] = decibelsOver (window.process (overshoots[c]));
    }
    return overshootDb;
}

} // namespace tessaline
