/*
 * Runs two band compressors as four lanes, with one entry point for two lane pairs and one for
 * 256-bit AVX. Both entry points call the same processLanes, differing only in lane type, and the
 * choice is made at run time on each sample. The constructor spreads both instances' settings over
 * their lanes. reset clears the per-run state but keeps the one-pole smoothers.
 */
#include "engine/blocks/BandCompressorPair.h"

#include "engine/blocks/BandCompressorLanes.h"
#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/NonFiniteStates.h"

namespace tessaline
{
namespace
{
    /** The sample in lane pairs, with everything it calls inlined into it. */
#if defined(__GNUC__)
    __attribute__ ((flatten, noinline))
#endif
    void processInLanePairs (BandCompressorPair& pair, const LaneQuadValues& bands, const BandCompressor::Detector& detector) noexcept
    {
        // The GCC flatten attribute inlines every call made inside this function, and noinline
        // keeps the function itself from being inlined into its caller.
        pair.processLanes (SplitLaneQuad::load (bands), BandCompressorPair::LaneDetector<SplitLaneQuad>::of (detector));
    }

#if TESSALINE_AVX_FORMS
    /** The sample in four-lane operations, compiled for AVX. */
    TESSALINE_AVX_FORM void processWithAvx (BandCompressorPair& pair, const LaneQuadValues& bands, const BandCompressor::Detector& detector) noexcept
    {
        // The same lane code as above, in one 256-bit type, compiled with the AVX target.
        pair.processLanes (LaneQuad::load (bands), BandCompressorPair::LaneDetector<LaneQuad>::of (detector));
    }
#endif
} // namespace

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
    // Starts all four lanes at unity gain.
    gain = { { 1.0, 1.0, 1.0, 1.0 } };
    output = {};
    // The smoothers are not reset: finite one-pole states run on across the reset, and the
    // smoothers are passed to clearNonFiniteStates instead.
    clearNonFiniteStates (smoothers.asymmetry, smoothers.bandLevel, smoothers.pulse, smoothers.release,
                          smoothers.slowRelease, smoothers.average, smoothers.reduction);
}

void BandCompressorPair::process (const LaneQuadValues& bands, const Detector& detector) noexcept
{
#if TESSALINE_AVX_FORMS
    // AVX availability is checked each sample; without it, the two-pair form runs, giving the same
    // results.
    if (avxFormsEnabled())
        return processWithAvx (*this, bands, detector);
#endif
    processInLanePairs (*this, bands, detector);
}
} // namespace tessaline
