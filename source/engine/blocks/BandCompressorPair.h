#pragma once

#include <array>

#include "engine/blocks/BandCompressor.h"
#include "engine/blocks/DelayLine.h"
#include "engine/blocks/LaneQuad.h"

namespace tessaline
{
/** Two instances of the band compressor run side by side: every value of both instances and both
    channels is held as four lanes, the first instance's left channel, the second's left, the first's
    right and the second's right. Each lane does exactly the arithmetic of its own BandCompressor, so
    both forms give the same results bit for bit; the channel coupling (the drives, the average
    follower, the slow target, the output peak) works between the two halves.

    The plain form leaves followers resting below 2^-60 out of some arithmetic to spare the processor
    subnormal operands. This form always does the arithmetic (the outcome is the same); the processor
    runs the engine with subnormals flushed, where that costs nothing.

    Where the processor has AVX the four lanes go through one 256-bit operation, otherwise through two
    lane pairs; the results are the same.

    Per sample: process() with both band pairs and the shared detector values, then, once every stage
    of the sample has run, endOfSample() with both line inputs and the same reference pair. */
class BandCompressorPair
{
public:
    using Pair = BandCompressor::Pair;
    using Settings = BandCompressor::Settings;
    using Detector = BandCompressor::Detector;
    using Result = BandCompressor::Result;

    static constexpr std::size_t lookAheadLength = BandCompressor::lookAheadLength;

    /** What a reset clears, as in BandCompressor::State (the average follower and the output peak,
        one per instance, sit in both halves). */
    struct State
    {
        LaneQuadValues upperFollower;
        LaneQuadValues lowerFollower;
        LaneQuadValues bandLevel;
        LaneQuadValues pulseLevel;
        LaneQuadValues fastFollower;
        LaneQuadValues slowFollower;
        LaneQuadValues averageFollower;
        LaneQuadValues outputPeak;
        DelayLine<LaneQuadValues, lookAheadLength> lookAheadLine;
    };

    /** The one-pole states (w1), which run on across a reset, as in BandCompressor::Smoothers. */
    struct Smoothers
    {
        LaneQuadValues asymmetry;
        LaneQuadValues bandLevel;
        LaneQuadValues pulse;
        LaneQuadValues release;
        LaneQuadValues slowRelease;
        LaneQuadValues average;
        LaneQuadValues reduction;
    };

    /** The instances' settings, lane by lane. */
    struct LaneSettings
    {
        LaneQuadValues detectorGain, referenceFactor, pulseGain, attackRate, slowAttackRate, followerWeight;
        LaneQuadValues asymmetryWeighted; // 1 where the over-ratio numerator is weighted, 0 where not
    };

    BandCompressorPair (const Settings& first, const Settings& second) noexcept;

    void reset() noexcept;

    /** One sample of both bands: moves the detectors and works out both instances' gains and outputs. */
    void process (const Pair& firstBand, const Pair& secondBand, const Detector& detector) noexcept;

    /** After every reader of the sample: the pulse levels, the output peaks and the line inputs. */
    void endOfSample (const Pair& firstLineInput, const Pair& secondLineInput, const Pair& reference) noexcept;

    const Result& first() const noexcept { return results[0]; }
    const Result& second() const noexcept { return results[1]; }

    /** Whether this processor runs the four lanes as one operation. */
    static bool wideLanesAvailable() noexcept;

    /** Set where wideLanesAvailable(); a test clears it to run the two-pair form on the same processor. */
    bool useWideLanes = wideLanesAvailable();

    State state;
    Smoothers smoothers;

private:
    LaneSettings settings;
    LaneQuadValues output;
    std::array<Result, 2> results {};
};
} // namespace tessaline
