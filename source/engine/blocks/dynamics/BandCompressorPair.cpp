/*
 * Builds the four-lane settings of two band compressor instances and resets their per-sample
 * state, leaving the smoothers running except where they are no longer finite.
 */
#include "engine/blocks/dynamics/BandCompressorPair.h"

#include "engine/blocks/utilities/NonFiniteStates.h"

namespace tessaline
{
// Each instance's setting fills both of its channel lanes, the first instance in lanes 0 and 1;
// the flag becomes 1.0 or 0.0 so that it can sit in a lane.
BandCompressorPair::BandCompressorPair (const Settings& a, const Settings& b) noexcept
    : settings { lanesOf ({ a.detectorGain, a.detectorGain }, { b.detectorGain, b.detectorGain }),
                 lanesOf ({ a.referenceFactor, a.referenceFactor }, { b.referenceFactor, b.referenceFactor }),
                 lanesOf ({ a.pulseGain, a.pulseGain }, { b.pulseGain, b.pulseGain }),
                 lanesOf ({ a.attackRate, a.attackRate }, { b.attackRate, b.attackRate }),
                 lanesOf ({ a.slowAttackRate, a.slowAttackRate }, { b.slowAttackRate, b.slowAttackRate }),
                 lanesOf ({ a.followerWeight, a.followerWeight }, { b.followerWeight, b.followerWeight }),
                 lanesOf ({ a.asymmetryWeightedOverRatio ? 1.0 : 0.0, a.asymmetryWeightedOverRatio ? 1.0 : 0.0 },
                          { b.asymmetryWeightedOverRatio ? 1.0 : 0.0, b.asymmetryWeightedOverRatio ? 1.0 : 0.0 }) }
{
}

void BandCompressorPair::reset() noexcept
{
    state = State {};
    // Unity gain, 1 / (1 + K) with K = 0.
    gain = { { 1.0, 1.0, 1.0, 1.0 } };
    output = {};
    clearNonFiniteStates (smoothers.asymmetry, smoothers.bandLevel, smoothers.pulse, smoothers.release,
                          smoothers.slowRelease, smoothers.average, smoothers.reduction);
}
} // namespace tessaline
