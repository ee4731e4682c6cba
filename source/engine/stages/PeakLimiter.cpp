#include "engine/stages/PeakLimiter.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/GatedFollower.h"
#include "engine/blocks/NonFiniteStates.h"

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
} // namespace

void PeakLimiter::initialise() noexcept
{
    state = {};
    for (auto& filters : detectorFilters)
        clearNonFiniteStates (filters.asymmetrySmoother, filters.emphasisLowPass, filters.emphasisHighPass);
}

void PeakLimiter::step (ChainSignals& s, const StageContext& context) noexcept
{
    const auto allPassK = limitTo (allPassCoefficient, allPassCoefficientLow, allPassCoefficientHigh);
    const std::array<double, 2> input { s.limiterInput.left, s.limiterInput.right };
    std::array<double, 2> signal {};

    for (std::size_t c = 0; c < 2; ++c)
    {
        auto& ch = state.channels[c];
        auto& filters = detectorFilters[c];
        const auto x = input[c];

        // Asymmetry weighting of the detector input.
        ch.positiveFollower = gatedFollower (ch.positiveFollower, std::max (0.0, std::max (0.0, x) - asymmetryFollowerOffset),
                                             asymmetryFollowerRate);
        ch.negativeFollower = gatedFollower (ch.negativeFollower, std::max (0.0, std::max (0.0, -x) - asymmetryFollowerOffset),
                                             asymmetryFollowerRate);
        const auto asymmetry = filters.asymmetrySmoother.lowPass (ch.positiveFollower - ch.negativeFollower, smoother3Hz);
        const auto u = (std::abs (asymmetry) + 1.0) * x;

        // High-frequency emphasis.
        const auto v = emphasisDirect * ch.weightedTwoBack - emphasisLowPassed * filters.emphasisLowPass.process (u, lowPass5500Hz);
        ch.weightedTwoBack = ch.weightedOneBack;
        ch.weightedOneBack = u;
        const auto h = filters.emphasisHighPass.highPass (v, highPass10kHz);
        signal[c] = detectorScale * (detectorHighPassWeight * h - v);
    }

    // Peak estimate over the all-pass chain; both channels go through each stage together, which
    // keeps the two chains' arithmetic independent of each other.
    std::array<double, 2> peak { std::abs (signal[0]), std::abs (signal[1]) };
    auto& left = state.channels[0].allPassChain;
    auto& right = state.channels[1].allPassChain;
    const auto allPass = [allPassK] (AllPassStage& stage, double x) noexcept
    {
        const auto a = x - allPassK * stage.s1;
        const auto b = allPassK * a + stage.s1 - allPassK * stage.s2;
        const auto y = allPassK * b + stage.s2;
        stage.s1 = a;
        stage.s2 = b;
        return y;
    };
    for (std::size_t k = 0; k < allPassStages; ++k)
    {
        signal[0] = allPass (left[k], signal[0]);
        signal[1] = allPass (right[k], signal[1]);
        peak[0] = std::max (peak[0], std::abs (signal[0]));
        peak[1] = std::max (peak[1], std::abs (signal[1]));
    }

    std::array<double, 2> overshootDb {};
    for (std::size_t c = 0; c < 2; ++c)
    {
        const auto overshoot = std::max (overshootFloor, overshootSlope * peak[c] - overshootOffset);
        overshootDb[c] = decibelsOver (state.channels[c].overshootWindow.process (overshoot));
    }

    const auto smoothed = state.overshootDbHistory.process (overshootDb[0], overshootDb[1], overshootDbSmoother);
    const auto centred = state.overshootDbDelay.oldest();
    state.overshootDbDelay.push ({ overshootDb[0], overshootDb[1] });

    // One follower for both channels, on the louder smoothed overshoot.
    {
        const auto linkedInput = std::max (std::max (smoothed.left, smoothed.right), linkedInputFloor);
        auto& fl = state.linkedFollower;
        const auto rising = std::max (linkedInput - fl, linkedDifferenceFloor) > linkedRise;
        const auto rate = rising ? linkedAttack
                        : std::max (linkedInput - linkedReleaseRatio * fl, linkedDifferenceFloor) <= linkedRise ? linkedRelease
                                                                                                              : linkedHold;
        const auto target = rising ? linkedInput : 0.0;
        fl += rate * (target - fl);
    }

    const std::array<double, 2> unsmoothed { centred.left, centred.right };
    std::array<double, 2> gainExcess {};

    for (std::size_t c = 0; c < 2; ++c)
    {
        auto& fc = state.channels[c].channelFollower;
        const auto qd = unsmoothed[c];
        const auto rising = std::max (0.0, qd) - fc > channelFollowerRise;
        fc += (rising ? channelFollowerAttack : channelFollowerRelease) * ((rising ? qd : 0.0) - fc);

        const auto excessDb = std::max (0.0, std::max (std::max (channelFollowerShare * fc, qd), state.linkedFollower));
        auto& ch = state.channels[c];
        if (! (excessDb == ch.lastExcessDb)) // the power is the same for the same decibels
        {
            ch.lastExcessDb = excessDb;
            ch.lastGainExcess = std::max (gainExcessFloor, powChecked (10.0, excessDb / 20.0) - 1.0);
        }
        gainExcess[c] = ch.lastGainExcess;
    }

    const auto spread = state.gainExcessHistory.process (gainExcess[0], gainExcess[1], gainExcessSmoother);
    const auto divisorLeft = 1.0 + divisorScale * spread.left;
    const auto divisorRight = 1.0 + divisorScale * spread.right;

    const auto outputGain = state.truePeakGain.next (context.inputs.truePeakGain, outputGainMove);
    const auto masterOut = state.masterOutGain.next (limitTo (context.inputs.masterOutGain, masterOutLow, masterOutHigh), outputGainMove);
    const auto rampAndMaster = s.startupRamp * masterOut;
    const auto& delayed = state.limiterDelayLine.oldest();
    s.output = { delayed.left / divisorLeft * outputGain * rampAndMaster,
                 delayed.right / divisorRight * outputGain * rampAndMaster };
    state.limiterDelayLine.push (s.limiterInput);

    s.limiterDivisorMax = std::max (divisorLeft, divisorRight);
}

void PeakLimiter::endOfSample (const ChainSignals&, const StageContext&) noexcept
{
    // The three dithers the limiter used to draw are drawn by the stages that use them.
}
} // namespace tessaline
