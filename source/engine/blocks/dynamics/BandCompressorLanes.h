#pragma once

// The band compressor pair's sample, written once for either quad form: BandCompressorPair::process
// runs it behind its own choice of form, and a stage whose run is compiled in one form runs it inline
// there, with the detector values put into lanes once for all of its pairs.

#include <atomic>

#include "engine/blocks/design/BandCompressorDesign.h"
#include "engine/blocks/dynamics/BandCompressorPair.h"
#include "engine/blocks/dynamics/GatedFollower.h"

namespace tessaline
{
namespace bandCompressorLanes
{
    /** A one-pole's coefficients in every lane. */
    template <typename Quad>
    struct LaneOnePole
    {
        Quad b, p;

        explicit LaneOnePole (const OnePoleCoefficients& c) noexcept : b (Quad::both (c.b)), p (Quad::both (c.p)) {}
    };

    /** The design's numbers in every lane, set up once at program start and kept in memory, so that the
        arithmetic takes them as operands instead of building them in every sample. */
    template <typename Quad>
    struct LaneConstants
    {
        Quad zero = Quad::both (0.0);
        Quad one = Quad::both (1.0);
        LaneOnePole<Quad> smoother2Hz { tessaline::smoother2Hz };
        LaneOnePole<Quad> smoother3Hz { tessaline::smoother3Hz };
        LaneOnePole<Quad> smoother3_5Hz { bandCompressorDesign::smoother3_5Hz };
        LaneOnePole<Quad> smoother5Hz { tessaline::smoother5Hz };
        LaneOnePole<Quad> smoother20Hz { tessaline::smoother20Hz };
        LaneOnePole<Quad> scaledReductionSmoother20Hz { bandCompressorDesign::scaledReductionSmoother20Hz };
        Quad halfWaveOffset = Quad::both (bandCompressorDesign::halfWaveOffset);
        Quad halfWaveFollowerRate = Quad::both (bandCompressorDesign::halfWaveFollowerRate);
        Quad gatedSmootherRise = Quad::both (bandCompressorDesign::gatedSmootherRise);
        Quad gatedFollowerRise = Quad::both (tessaline::gatedFollowerRise);
        Quad gatedFollowerFloor = Quad::both (tessaline::gatedFollowerFloor);
        Quad overRatioThreshold = Quad::both (bandCompressorDesign::overRatioThreshold);
        Quad channelCoupling = Quad::both (bandCompressorDesign::channelCoupling);
        Quad pulseLevelLimit = Quad::both (bandCompressorDesign::pulseLevelLimit);
        Quad pulseFlagThreshold = Quad::both (bandCompressorDesign::pulseFlagThreshold);
        Quad scaledPulseFlagOn = Quad::both (bandCompressorDesign::releaseScale * bandCompressorDesign::pulseFlagOn);
        Quad scaledPulseFlagOff = Quad::both (bandCompressorDesign::releaseScale * bandCompressorDesign::pulseFlagOff);
        Quad followerStep = Quad::both (bandCompressorDesign::followerStep);
        Quad slowTargetScale = Quad::both (bandCompressorDesign::slowTargetScale);
        Quad slowTargetBlock = Quad::both (bandCompressorDesign::slowTargetBlock);
        Quad averageWeight = Quad::both (bandCompressorDesign::averageWeight);
    };

    template <typename Quad>
    inline const LaneConstants<Quad> laneConstants {};

    /** OnePoleSection::lowPass on every lane; w1 is loaded and stored by the caller. */
    template <typename Quad>
    inline Quad lowPass (Quad& w1, const Quad& x, const LaneOnePole<Quad>& c) noexcept
    {
        return OnePoleForm<Quad>::lowPassStep (x, c, w1);
    }

    /** lowPass with its state in memory. */
    template <typename Quad>
    inline Quad lowPass (LaneQuadValues& state, const Quad& x, const LaneOnePole<Quad>& c) noexcept
    {
        auto w1 = Quad::load (state);
        const auto y = lowPass (w1, x, c);
        w1.store (state.lanes);
        return y;
    }

    /** gatedFollower on every lane. */
    template <typename Quad>
    inline Quad gatedFollowerLanes (const Quad& state, const Quad& x, const Quad& rate, const LaneConstants<Quad>& k) noexcept
    {
        const auto target = whereLess (k.gatedFollowerRise, x - state, x);
        return state + rate * (max (k.gatedFollowerFloor, target) - state);
    }

    /** The gated smoother of the plain form on every lane. Its rise, max (0, v - lastOutput), exceeds
        the threshold exactly when v - lastOutput does. */
    template <typename Quad>
    inline Quad gatedSmoother (LaneQuadValues& w1, const Quad& lastOutput, const Quad& v, const LaneOnePole<Quad>& c,
                               const LaneConstants<Quad>& k) noexcept
    {
        return lowPass (w1, whereLess (k.gatedSmootherRise, v - lastOutput, v), c);
    }

    /** A follower's value for the sample: f + (target - f) rate when the target exceeds it by more
        than the follower step (max (0, target - f) exceeds the step exactly when target - f does),
        otherwise f + (0 - f) releaseRate. */
    template <typename Quad>
    inline Quad followerStepTowards (const Quad& follower, const Quad& target, const Quad& attackRate, const Quad& releaseRate,
                                     const LaneConstants<Quad>& k) noexcept
    {
        const auto towardsTarget = target - follower;
        return follower + selectLess (k.followerStep, towardsTarget, towardsTarget * attackRate, (k.zero - follower) * releaseRate);
    }

    /** followerStepTowards a target of +0: both moves are (0 - f) times a rate, so the rate is
        chosen before the one product. */
    template <typename Quad>
    inline Quad followerStepTowardsZero (const Quad& follower, const Quad& attackRate, const Quad& releaseRate,
                                         const LaneConstants<Quad>& k) noexcept
    {
        const auto towardsZero = k.zero - follower;
        return follower + towardsZero * selectLess (k.followerStep, towardsZero, attackRate, releaseRate);
    }

    /** The larger of each instance's left and right values, in both of its lanes. The left lane's
        max (left, right) is std::max (left, right) exactly, ties and signed zeros included. */
    template <typename Quad>
    inline Quad largerOfChannels (const Quad& x) noexcept
    {
        return firstOfEachPairTwice (max (x, swapWithinPairs (x)));
    }
} // namespace bandCompressorLanes

template <typename Quad>
inline void BandCompressorPair::processLanes (const Quad& y, const LaneDetector<Quad>& detector) noexcept
{
    using namespace bandCompressorLanes;

    // The design's numbers are operands in memory: held in registers from one pair to the next in a
    // stage that runs several, they would go to the stack and back.
    std::atomic_signal_fence (std::memory_order_seq_cst);

    auto& st = state;
    auto& sm = smoothers;
    const auto& k = laneConstants<Quad>;
    const auto zero = k.zero;
    const auto one = k.one;
    const auto followerWeight = Quad::load (settings.followerWeight);

    // The slow target looks at the followers as they stood before this sample moves them.
    const auto fastBefore = Quad::load (st.fastFollower);
    const auto slowBefore = Quad::load (st.slowFollower);

    const auto x = Quad::load (settings.detectorGain) * y;

    // The halves followed are max (0, |max (x, 0)| - offset) and max (0, |min (x, 0)| - offset):
    // the same values, signed zeros and NaN included, as max (0, x - offset) and max (0, -x - offset).
    const auto upper = gatedFollowerLanes (Quad::load (st.upperFollower), max (zero, x - k.halfWaveOffset), k.halfWaveFollowerRate, k);
    const auto lower = gatedFollowerLanes (Quad::load (st.lowerFollower), max (zero, (zero - x) - k.halfWaveOffset), k.halfWaveFollowerRate, k);
    upper.store (st.upperFollower.lanes);
    lower.store (st.lowerFollower.lanes);
    const auto asymmetry = lowPass (sm.asymmetry, upper - lower, k.smoother3Hz);
    const auto asymmetryWeight = abs (asymmetry) + one;

    const auto referenceLevel = Quad::load (settings.referenceFactor) * detector.reference;
    const auto m = max (referenceLevel, abs (asymmetryWeight * x));
    const auto bandLevel = gatedSmoother (sm.bandLevel, Quad::load (st.bandLevel), m, k.smoother3_5Hz, k);
    bandLevel.store (st.bandLevel.lanes);

    const auto numerator = selectLess (zero, Quad::load (settings.asymmetryWeighted), asymmetryWeight * y, y);
    const auto magnitude = abs (numerator);
    const auto overLevel = k.overRatioThreshold * bandLevel;

    // The flag is on where the ramp less q, limited to [0.07, 0.10025], exceeds 0.1: exactly where
    // the ramp less q itself does. A pulse level in [0, 0.38] over a scale in [0.13, 0.17] gives a q
    // in [0, 2.93], which its limits to [0, 4] leave as it is.
    const auto pulseLevel = min (k.pulseLevelLimit, max (zero, Quad::load (settings.pulseGain) * Quad::load (st.pulseLevel)));
    const auto flagOnAt = detector.pulseRamp - pulseLevel * detector.pulseScaleReciprocal;

    // For the next sample: the pulse level from the output peak kept from the previous sample.
    ((referenceLevel / bandLevel) * Quad::load (st.outputPeak)).store (st.pulseLevel.lanes);

    const auto scaledFlag = selectLess (k.pulseFlagThreshold, flagOnAt, k.scaledPulseFlagOn, k.scaledPulseFlagOff);

    // The release rates are smoothed flags (0.1 or 1) times 0.009, so they always lie in (0, 0.0091]
    // and their limit to [0, 0.8] never acts. The 5 Hz smoother is linear, so it takes the flag with
    // its 0.009 already applied and holds its state at that scale.
    const auto release = lowPass (sm.release, lowPass (sm.pulse, scaledFlag, k.smoother5Hz), k.smoother20Hz);
    const auto slowRelease = lowPass (sm.slowRelease, scaledFlag, k.smoother20Hz);
    const auto attackRate = Quad::load (settings.attackRate);
    const auto slowAttackRate = Quad::load (settings.slowAttackRate);

    Quad fast, slow;
    if (anyLess (overLevel, magnitude))
    {
        // The over-ratio max (1, |n| / level) - 1 is above 0 only where |n| exceeds the level.
        const auto overRatio = max (one, magnitude / overLevel) - one;

        // Left lane: sum + 1.35 (GL - GR); right lane: sum + 1.35 (GR - GL), which is exactly
        // sum - 1.35 (GL - GR). Both sums are GL + GR.
        const auto other = swapWithinPairs (overRatio);
        const auto sum = overRatio + other;
        const auto coupled = k.channelCoupling * (overRatio - other);
        const auto drive = max (zero, sum + coupled);
        const auto largerDrive = sum + abs (coupled);

        fast = followerStepTowards (fastBefore, drive, attackRate, release, k);

        const auto excess = k.slowTargetScale * largerOfChannels (max (zero, fastBefore - slowBefore));
        const auto slowTarget = whereNotLess (k.slowTargetBlock, excess, max (zero, largerDrive));
        slow = followerStepTowards (slowBefore, slowTarget, slowAttackRate, slowRelease, k);
    }
    else
    {
        // No lane is over its level: every over-ratio is +0, so are the drives and the slow
        // target, whether blocked or not.
        fast = followerStepTowardsZero (fastBefore, attackRate, release, k);
        slow = followerStepTowardsZero (slowBefore, slowAttackRate, slowRelease, k);
    }
    fast.store (st.fastFollower.lanes);
    slow.store (st.slowFollower.lanes);

    const auto averageFollower = gatedSmoother (sm.average, Quad::load (st.averageFollower), largerOfChannels (followerWeight * fast),
                                                k.smoother2Hz, k);
    averageFollower.store (st.averageFollower.lanes);

    const auto reductionDrive = max (max (k.averageWeight * averageFollower, followerWeight * fast), slow);
    const auto reduction = lowPass (sm.reduction, max (zero, reductionDrive), k.scaledReductionSmoother20Hz);

    const auto reductionGain = one / (one + reduction);
    reductionGain.store (gain.lanes);
    const auto reduced = Quad::load (st.lookAheadLine.oldest()) * reductionGain;
    reduced.store (output.lanes);

    // For the next sample: the peak of this sample's outputs.
    largerOfChannels (reduced).store (st.outputPeak.lanes);
}

template <typename Quad>
void BandCompressorPair::process (const LaneQuadValues& bands, const Detector& detector) noexcept
{
    processLanes (Quad::load (bands), LaneDetector<Quad>::of (detector));
}
} // namespace tessaline
