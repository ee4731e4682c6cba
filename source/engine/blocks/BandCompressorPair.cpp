#include "engine/blocks/BandCompressorPair.h"

#include "engine/blocks/BandCompressorDesign.h"
#include "engine/blocks/GatedFollower.h"

namespace tessaline
{
namespace
{
    using namespace bandCompressorDesign;

    LanePair both (double x) noexcept { return LanePair::both (x); }

    /** A one-pole's coefficients in both lanes. */
    struct LaneOnePole
    {
        LanePair b, p;
    };

    LaneOnePole both (const OnePoleCoefficients& c) noexcept { return { both (c.b), both (c.p) }; }

    // The design's numbers in both lanes, set up once and kept in memory, so that the arithmetic takes
    // them as operands instead of building them in every sample.
    const LanePair zero = both (0.0);
    const LanePair one = both (1.0);
    const LaneOnePole lanes2Hz = both (smoother2Hz);
    const LaneOnePole lanes3Hz = both (smoother3Hz);
    const LaneOnePole lanes3_5Hz = both (smoother3_5Hz);
    const LaneOnePole lanes5Hz = both (smoother5Hz);
    const LaneOnePole lanes20Hz = both (smoother20Hz);
    const LanePair lanesHalfWaveOffset = both (halfWaveOffset);
    const LanePair lanesHalfWaveFollowerRate = both (halfWaveFollowerRate);
    const LanePair lanesGatedSmootherRise = both (gatedSmootherRise);
    const LanePair lanesOverRatioThreshold = both (overRatioThreshold);
    const LanePair lanesChannelCoupling = both (channelCoupling);
    const LanePair lanesPulseLevelLimit = both (pulseLevelLimit);
    const LanePair lanesPulseFlagLimit = both (pulseFlagLimit);
    const LanePair lanesPulseFlagThreshold = both (pulseFlagThreshold);
    const LanePair lanesPulseFlagOn = both (pulseFlagOn);
    const LanePair lanesPulseFlagOff = both (pulseFlagOff);
    const LanePair lanesScaledPulseFlagOn = both (releaseScale * pulseFlagOn);
    const LanePair lanesScaledPulseFlagOff = both (releaseScale * pulseFlagOff);
    const LanePair lanesReleaseScale = both (releaseScale);
    const LanePair lanesFollowerStep = both (followerStep);
    const LanePair lanesSlowTargetScale = both (slowTargetScale);
    const LanePair lanesSlowTargetBlock = both (slowTargetBlock);
    const LanePair lanesAverageWeight = both (averageWeight);
    const LanePair lanesReductionScale = both (reductionScale);

    /** OnePoleSection::lowPass on two states at once. */
    LanePair lowPass (LanePair& w1, LanePair x, const LaneOnePole& c) noexcept
    {
        const auto w = c.b * x + c.p * w1;
        const auto y = w + w1;
        w1 = w;
        return y;
    }

    /** The gated smoother of the plain form, lane by lane. Its rise, max (0, v - lastOutput), exceeds
        the threshold exactly when v - lastOutput does. */
    LanePair gatedSmoother (LanePair& w1, LanePair lastOutput, LanePair v, const LaneOnePole& c) noexcept
    {
        return lowPass (w1, whereLess (lanesGatedSmootherRise, v - lastOutput, v), c);
    }

    /** A follower's value for the sample: f + (target - f) rate when the target exceeds it by more
        than the follower step (max (0, target - f) exceeds the step exactly when target - f does),
        otherwise f + (0 - f) releaseRate. */
    LanePair followerStepTowards (LanePair follower, LanePair target, LanePair attackRate, LanePair releaseRate) noexcept
    {
        const auto towardsTarget = target - follower;
        return follower + selectLess (lanesFollowerStep, towardsTarget, towardsTarget * attackRate, (zero - follower) * releaseRate);
    }
} // namespace

BandCompressorPair::BandCompressorPair (const Settings& a, const Settings& b) noexcept
    : settings { LanePair::of (a.detectorGain, b.detectorGain),
                 LanePair::of (a.referenceFactor, b.referenceFactor),
                 LanePair::of (a.pulseGain, b.pulseGain),
                 LanePair::of (a.attackRate, b.attackRate),
                 LanePair::of (a.slowAttackRate, b.slowAttackRate),
                 LanePair::of (a.followerWeight, b.followerWeight),
                 LanePair::of (a.asymmetryWeightedOverRatio ? 1.0 : 0.0, b.asymmetryWeightedOverRatio ? 1.0 : 0.0) },
      weighting (a.asymmetryWeightedOverRatio != b.asymmetryWeightedOverRatio ? OverRatioWeighting::mixed
                 : a.asymmetryWeightedOverRatio                              ? OverRatioWeighting::both
                                                                             : OverRatioWeighting::none)
{
}

void BandCompressorPair::reset() noexcept
{
    state = State {};
    output = {};
    results = {};
}

void BandCompressorPair::process (const Pair& firstBand, const Pair& secondBand, const Detector& detector) noexcept
{
    auto& st = state;
    auto& sm = smoothers;
    const auto& k = settings;

    const Channels band { LanePair::of (firstBand[0], secondBand[0]), LanePair::of (firstBand[1], secondBand[1]) };

    // The slow target looks at the followers as they stood before this sample moves them.
    const auto fastBefore = st.fastFollower;
    const auto slowBefore = st.slowFollower;

    Channels overRatio;
    for (std::size_t c = 0; c < 2; ++c)
    {
        const auto y = band[c];
        const auto x = k.detectorGain * y;

        // The halves followed are max (0, |max (x, 0)| - offset) and max (0, |min (x, 0)| - offset):
        // the same values, signed zeros and NaN included, as max (0, x - offset) and max (0, -x - offset).
        const auto upperHalf = max (zero, x - lanesHalfWaveOffset);
        const auto lowerHalf = max (zero, (zero - x) - lanesHalfWaveOffset);
        st.upperFollower[c] = gatedFollower (st.upperFollower[c], upperHalf, lanesHalfWaveFollowerRate);
        st.lowerFollower[c] = gatedFollower (st.lowerFollower[c], lowerHalf, lanesHalfWaveFollowerRate);
        const auto asymmetry = lowPass (sm.asymmetry[c], st.upperFollower[c] - st.lowerFollower[c], lanes3Hz);
        const auto asymmetryWeight = abs (asymmetry) + one;

        const auto m = max (k.referenceFactor * both (detector.reference[c]), abs (asymmetryWeight * x));
        st.bandLevel[c] = gatedSmoother (sm.bandLevel[c], st.bandLevel[c], m, lanes3_5Hz);

        const auto numerator = weighting == OverRatioWeighting::none   ? y
                             : weighting == OverRatioWeighting::both   ? asymmetryWeight * y
                                                                       : selectLess (zero, k.asymmetryWeighted, asymmetryWeight * y, y);
        overRatio[c] = max (one, abs (numerator) / (lanesOverRatioThreshold * st.bandLevel[c])) - one;
    }

    const auto sum = overRatio[0] + overRatio[1];
    const auto coupled = lanesChannelCoupling * (overRatio[0] - overRatio[1]);
    const Channels drive { max (zero, sum + coupled), max (zero, sum - coupled) };
    const auto largerDrive = sum + abs (coupled);

    Channels slowRelease;
    for (std::size_t c = 0; c < 2; ++c)
    {
        // The flag is on where the ramp less q, limited to [0.07, 0.10025], exceeds 0.1: exactly where
        // the ramp less q itself does.
        const auto pulseLevel = min (lanesPulseLevelLimit, max (zero, k.pulseGain * st.pulseLevel[c]));
        const auto q = min (lanesPulseFlagLimit, max (zero, pulseLevel / both (detector.pulseScale)));
        const auto flagOnAt = both (detector.pulseRamp) - q;
        const auto flag = max (lanesPulseFlagOff, whereLess (lanesPulseFlagThreshold, flagOnAt, lanesPulseFlagOn));
        const auto scaledFlag = max (lanesScaledPulseFlagOff, whereLess (lanesPulseFlagThreshold, flagOnAt, lanesScaledPulseFlagOn));

        // The release rates are smoothed flags (0.1 or 1) times 0.009, so they always lie in (0, 0.0091]
        // and their limit to [0, 0.8] never acts.
        const auto release = lowPass (sm.release[c], lanesReleaseScale * lowPass (sm.pulse[c], flag, lanes5Hz), lanes20Hz);
        slowRelease[c] = lowPass (sm.slowRelease[c], scaledFlag, lanes20Hz);

        st.fastFollower[c] = followerStepTowards (st.fastFollower[c], drive[c], k.attackRate, release);
    }

    const auto weightedFast = max (k.followerWeight * st.fastFollower[0], k.followerWeight * st.fastFollower[1]);
    st.averageFollower = gatedSmoother (sm.average, st.averageFollower, weightedFast, lanes2Hz);

    const auto excess = lanesSlowTargetScale * max (max (zero, fastBefore[0] - slowBefore[0]), max (zero, fastBefore[1] - slowBefore[1]));
    const auto slowTarget = whereNotLess (lanesSlowTargetBlock, excess, max (zero, largerDrive));

    const auto& delayed = st.lookAheadLine.oldest();
    const auto averageTerm = lanesAverageWeight * st.averageFollower;
    for (std::size_t c = 0; c < 2; ++c)
    {
        st.slowFollower[c] = followerStepTowards (st.slowFollower[c], slowTarget, k.slowAttackRate, slowRelease[c]);

        const auto reductionDrive = max (max (averageTerm, k.followerWeight * st.fastFollower[c]), st.slowFollower[c]);
        const auto reduction = lowPass (sm.reduction[c], max (zero, lanesReductionScale * reductionDrive), lanes20Hz);

        const auto divisor = one + reduction;
        const auto gain = one / divisor;
        output[c] = delayed[c] / divisor;

        results[0].gain[c] = gain.lane0();
        results[1].gain[c] = gain.lane1();
        results[0].output[c] = output[c].lane0();
        results[1].output[c] = output[c].lane1();
    }
}

void BandCompressorPair::endOfSample (const Pair& firstLineInput, const Pair& secondLineInput, const Pair& reference) noexcept
{
    for (std::size_t c = 0; c < 2; ++c)
        state.pulseLevel[c] = (settings.referenceFactor * both (reference[c]) / state.bandLevel[c]) * state.outputPeak;

    state.outputPeak = max (output[0], output[1]);
    state.lookAheadLine.push ({ LanePair::of (firstLineInput[0], secondLineInput[0]), LanePair::of (firstLineInput[1], secondLineInput[1]) });
}
} // namespace tessaline
