#pragma once

#include <array>

#include "engine/blocks/BandCompressor.h"
#include "engine/blocks/DelayLine.h"
#include "engine/blocks/LanePair.h"

namespace tessaline
{
/** Two instances of the band compressor run side by side: every value is held in a LanePair whose
    lane 0 belongs to the first instance and lane 1 to the second, one such pair per channel. Each
    lane does exactly the arithmetic of its own BandCompressor, so both give the same results bit for
    bit; the channel coupling (the drives, the average follower, the slow target, the output peak)
    works between the left and right pairs, lane by lane, and needs no shuffling.

    The plain form leaves followers resting below 2^-60 out of some arithmetic to spare the processor
    subnormal operands. This form always does the arithmetic (the outcome is the same); the processor
    runs the engine with subnormals flushed, where that costs nothing.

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

    /** A value of both instances, left channel first. */
    using Channels = std::array<LanePair, 2>;

    /** What a reset clears, as in BandCompressor::State. */
    struct State
    {
        Channels upperFollower {};
        Channels lowerFollower {};
        Channels bandLevel {};
        Channels pulseLevel {};
        Channels fastFollower {};
        Channels slowFollower {};
        LanePair averageFollower {};
        LanePair outputPeak {};
        DelayLine<Channels, lookAheadLength> lookAheadLine;
    };

    /** The one-pole states (w1), which run on across a reset, as in BandCompressor::Smoothers. */
    struct Smoothers
    {
        Channels asymmetry {};
        Channels bandLevel {};
        Channels pulse {};
        Channels release {};
        Channels slowRelease {};
        LanePair average {};
        Channels reduction {};
    };

    BandCompressorPair (const Settings& first, const Settings& second) noexcept;

    void reset() noexcept;

    /** One sample of both bands: moves the detectors and works out both instances' gains and outputs. */
    void process (const Pair& firstBand, const Pair& secondBand, const Detector& detector) noexcept;

    /** After every reader of the sample: the pulse levels, the output peaks and the line inputs. */
    void endOfSample (const Pair& firstLineInput, const Pair& secondLineInput, const Pair& reference) noexcept;

    const Result& first() const noexcept { return results[0]; }
    const Result& second() const noexcept { return results[1]; }

    State state;
    Smoothers smoothers;

private:
    /** The instances' settings, lane by lane. */
    struct LaneSettings
    {
        LanePair detectorGain, referenceFactor, pulseGain, attackRate, slowAttackRate, followerWeight;
        LanePair asymmetryWeighted; // 1 where the over-ratio numerator is weighted, 0 where not
    };

    enum class OverRatioWeighting
    {
        none,
        both,
        mixed
    };

    LaneSettings settings;
    OverRatioWeighting weighting;
    Channels output {};
    std::array<Result, 2> results {};
};
} // namespace tessaline
