#include "engine/blocks/dynamics/BandCompressor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/blocks/design/BandCompressorDesign.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/dynamics/DecayTowardsZero.h"
#include "engine/blocks/dynamics/GatedFollower.h"

namespace tessaline
{
namespace
{
    using namespace bandCompressorDesign;

    /** The gated smoother: its one-pole is fed v only while v rises above its last output by more than
        the rise, otherwise 0. */
    double gatedSmoother (OnePoleSection& section, double lastOutput, double v, const OnePoleCoefficients& c) noexcept
    {
        const auto rise = std::max (0.0, v - lastOutput);
        return section.lowPass (rise > gatedSmootherRise ? v : 0.0, c);
    }

    // Followers at rest sit on subnormal values, and arithmetic on those is slow. Where a result only
    // decides a comparison, or cannot be the largest of its set, values below 2^-60 are left out of the
    // arithmetic: the outcome is the same to the last bit.
    constexpr double tinyLimit = 0x1p-60;
    constexpr double tinyProductLimit = 0x1p-50;  // a tiny value times a weight up to 1024
    constexpr double largestTinyWeight = 1024.0;

    bool isTiny (double x) noexcept
    {
        std::uint64_t bits, limitBits;
        std::memcpy (&bits, &x, sizeof bits);
        std::memcpy (&limitBits, &tinyLimit, sizeof limitBits);
        return (bits & 0x7fffffffffffffffull) < limitBits; // NaN is never tiny
    }
} // namespace

const BandCompressor::Result& BandCompressor::process (const Pair& band, const Detector& detector) noexcept
{
    auto& st = state;
    auto& sm = smoothers;

    // The slow target looks at the followers as they stood before this sample moves them.
    const auto fastBefore = st.fastFollower;
    const auto slowBefore = st.slowFollower;

    Pair overRatio {};
    for (std::size_t c = 0; c < 2; ++c)
    {
        const auto y = band[c];
        const auto x = settings.detectorGain * y;

        st.upperFollower[c] = gatedFollower (st.upperFollower[c], std::max (0.0, std::abs (std::max (x, 0.0)) - halfWaveOffset), halfWaveFollowerRate);
        st.lowerFollower[c] = gatedFollower (st.lowerFollower[c], std::max (0.0, std::abs (std::min (x, 0.0)) - halfWaveOffset), halfWaveFollowerRate);
        const auto asymmetry = sm.asymmetry[c].lowPass (st.upperFollower[c] - st.lowerFollower[c], smoother3Hz);
        const auto asymmetryWeight = std::abs (asymmetry) + 1.0;

        const auto m = std::max (settings.referenceFactor * detector.reference[c], std::abs (asymmetryWeight * x));
        st.bandLevel[c] = gatedSmoother (sm.bandLevel[c], st.bandLevel[c], m, smoother3_5Hz);

        const auto numerator = settings.asymmetryWeightedOverRatio ? asymmetryWeight * y : y;
        overRatio[c] = std::max (1.0, std::abs (numerator) / (overRatioThreshold * st.bandLevel[c])) - 1.0;
    }

    const auto sum = overRatio[0] + overRatio[1];
    const auto difference = overRatio[0] - overRatio[1];
    const Pair drive { std::max (0.0, sum + channelCoupling * difference),
                       std::max (0.0, sum - channelCoupling * difference) };
    const auto largerDrive = sum + channelCoupling * std::abs (difference);

    Pair slowRelease {};
    for (std::size_t c = 0; c < 2; ++c)
    {
        const auto pulseLevel = std::min (pulseLevelLimit, std::max (0.0, settings.pulseGain * st.pulseLevel[c]));
        const auto q = pulseLevel * (1.0 / detector.pulseScale); // in [0, 2.93]: its limits to [0, 4] never act
        const auto r = limitTo (detector.pulseRamp - q, pulseWindowLow, pulseWindowHigh);
        const auto flag = r > pulseFlagThreshold ? pulseFlagOn : pulseFlagOff;

        // The 5 Hz smoother is linear: it takes the flag with the release scale already applied.
        const auto scaledFlag = releaseScale * flag;
        const auto release = limitTo (sm.release[c].lowPass (sm.pulse[c].lowPass (scaledFlag, smoother5Hz), smoother20Hz), 0.0, releaseLimit);
        slowRelease[c] = limitTo (sm.slowRelease[c].lowPass (scaledFlag, smoother20Hz), 0.0, releaseLimit);

        auto& f = st.fastFollower[c];
        if (std::max (0.0, drive[c] - f) > followerStep)
            f += (drive[c] - f) * settings.attackRate;
        else
            f = decayTowardsZero (f, release);
    }

    const auto weightIsModest = settings.followerWeight >= 0.0 && settings.followerWeight <= largestTinyWeight;
    const auto fastAtRest = weightIsModest && isTiny (st.fastFollower[0]) && isTiny (st.fastFollower[1]);
    if (fastAtRest && st.averageFollower >= 0.0)
    {
        // Both weighted followers are below 2^-50, so they cannot rise above a last output of 0 or more
        // by the smoother's step: the smoother is fed 0.
        st.averageFollower = sm.average.lowPass (0.0, smoother2Hz);
    }
    else
    {
        const auto weightedFast = std::max (settings.followerWeight * st.fastFollower[0], settings.followerWeight * st.fastFollower[1]);
        st.averageFollower = gatedSmoother (sm.average, st.averageFollower, weightedFast, smoother2Hz);
    }

    // 1.5 times a difference of values below 2^-60 never exceeds the block level.
    const auto followersBeforeAtRest = isTiny (fastBefore[0]) && isTiny (fastBefore[1]) && isTiny (slowBefore[0]) && isTiny (slowBefore[1]);
    const auto blocked = ! followersBeforeAtRest
                         && slowTargetScale * std::max (std::max (0.0, fastBefore[0] - slowBefore[0]),
                                                        std::max (0.0, fastBefore[1] - slowBefore[1])) > slowTargetBlock;
    const auto slowTarget = blocked ? 0.0 : std::max (0.0, largerDrive);

    const auto& delayed = st.lookAheadLine.oldest();
    for (std::size_t c = 0; c < 2; ++c)
    {
        auto& s = st.slowFollower[c];
        if (std::max (0.0, slowTarget - s) > followerStep)
            s += (slowTarget - s) * settings.slowAttackRate;
        else
            s = decayTowardsZero (s, slowRelease[c]);

        // A weighted fast follower below 2^-50 is never the largest when the average term stands above it.
        const auto averageTerm = averageWeight * st.averageFollower;
        const auto reductionDrive = weightIsModest && isTiny (st.fastFollower[c]) && averageTerm > tinyProductLimit
                                        ? std::max (averageTerm, s)
                                        : std::max ({ averageTerm, settings.followerWeight * st.fastFollower[c], s });
        const auto k = sm.reduction[c].lowPass (std::max (0.0, reductionDrive), scaledReductionSmoother20Hz);

        latest.gain[c] = 1.0 / (1.0 + k);
        latest.output[c] = delayed[c] * latest.gain[c];
    }

    return latest;
}

void BandCompressor::endOfSample (const Pair& lineInput, const Pair& reference) noexcept
{
    for (std::size_t c = 0; c < 2; ++c)
        state.pulseLevel[c] = (settings.referenceFactor * reference[c] / state.bandLevel[c]) * state.outputPeak;

    state.outputPeak = std::max (latest.output[0], latest.output[1]);
    state.lookAheadLine.push (lineInput);
}
} // namespace tessaline
