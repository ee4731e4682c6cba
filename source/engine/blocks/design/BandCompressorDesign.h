#pragma once

#include "engine/blocks/filters/SharedFilters.h"

namespace tessaline
{
/** The fixed numbers of the band compressor design, shared by its plain form (BandCompressor) and the
    form that runs two instances side by side (BandCompressorPair). */
namespace bandCompressorDesign
{
    // Its own 3.5 Hz smoother; the 2, 3, 5 and 20 Hz ones are the shared ones.
    constexpr OnePoleCoefficients smoother3_5Hz { 0.000229022005237073, 0.999541955989526 };

    constexpr double halfWaveOffset = 0.01;       // taken off each half before it is followed
    constexpr double halfWaveFollowerRate = 0.0003; // per sample: a time constant of about 69 ms
    constexpr double gatedSmootherRise = 0.0001;  // a gated smoother is fed only while it rises by more
    constexpr double overRatioThreshold = 5.01187; // +14 dB over the band level
    constexpr double channelCoupling = 1.35;
    constexpr double pulseLevelLimit = 0.38;
    constexpr double pulseWindowLow = 0.07;
    constexpr double pulseWindowHigh = 0.10025;
    constexpr double pulseFlagThreshold = 0.1;
    constexpr double pulseFlagOn = 1.0;
    constexpr double pulseFlagOff = 0.1;
    constexpr double releaseScale = 0.009; // the release rate per sample for a pulse flag of 1 (about 2.3 ms; 0.1: about 23 ms)
    constexpr double releaseLimit = 0.8;
    constexpr double followerStep = 0.1; // a follower attacks only when the drive exceeds it by more
    constexpr double slowTargetScale = 1.5;
    constexpr double slowTargetBlock = 0.1;
    constexpr double averageWeight = 0.7;
    constexpr double reductionScale = 0.48925;

    /** The reduction's 20 Hz smoother with the reduction scale (above 0) taken into its input
        coefficient: max (0, scale x) is scale max (0, x), and the section is linear. */
    constexpr OnePoleCoefficients scaledReductionSmoother20Hz { reductionScale * smoother20Hz.b, smoother20Hz.p };
} // namespace bandCompressorDesign
} // namespace tessaline
