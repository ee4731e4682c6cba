#pragma once

#include <array>

#include "engine/blocks/dynamics/BandCompressor.h"
#include "engine/blocks/filters/DelayLine.h"
#include "engine/blocks/lanes/LaneQuad.h"

namespace tessaline
{
/** Two instances of the band compressor run side by side: every value of both instances and both
    channels is held as four lanes, the first instance's left and right channels, then the second's.
    Each lane does exactly the arithmetic of its own BandCompressor, so both forms give the same
    results bit for bit; the channel coupling (the drives, the average follower, the slow target, the
    output peak) works between the two lanes of each instance's pair.

    The plain form leaves followers resting below 2^-60 out of some arithmetic to spare the processor
    subnormal operands. This form always does the arithmetic (the outcome is the same); the processor
    runs the engine with subnormals flushed, where that costs nothing.

    In the wide form the four lanes go through one 256-bit operation, in the baseline form through two
    lane pairs.

    Per sample: process() with both band pairs and the shared detector values, then, once every stage
    of the sample has run, endOfSample() with both line inputs. */
class BandCompressorPair
{
public:
    using Pair = BandCompressor::Pair;
    using Settings = BandCompressor::Settings;
    using Detector = BandCompressor::Detector;
    using Result = BandCompressor::Result;

    static constexpr std::size_t lookAheadLength = BandCompressor::lookAheadLength;

    /** What a reset clears, as in BandCompressor::State (the average follower and the output peak,
        one per instance, sit in both of its lanes). */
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

    /** Clears what State holds, and any smoother state that is no longer finite. */
    void reset() noexcept;

    /** Two pairs (the instances' band samples or line inputs) as the four lanes. */
    static LaneQuadValues lanesOf (const Pair& first, const Pair& second) noexcept
    {
        return { { first[0], first[1], second[0], second[1] } };
    }

    /** One sample of both bands (lanesOf the two band pairs): moves the detectors, works out both
        instances' gains and outputs, and from them the pulse levels and output peaks that the next
        sample reads (with this sample's reference, as the plain form's endOfSample takes it). In the
        four-lane type Quad of the form it is compiled into; defined in BandCompressorLanes.h. */
    template <typename Quad>
    void process (const LaneQuadValues& bands, const Detector& detector) noexcept;

    /** The shared detector values in the lanes of one quad form, put into lanes once for every pair
        that a stage runs in the sample. */
    template <typename Quad>
    struct LaneDetector
    {
        Quad reference, pulseRamp, pulseScaleReciprocal;

        static LaneDetector of (const Detector& d) noexcept
        {
            const auto reference = LanePair::of (d.reference[0], d.reference[1]);
            return { Quad::of (reference, reference), Quad::both (d.pulseRamp), Quad::both (1.0 / d.pulseScale) };
        }
    };

    /** process() on values already in lanes, for a stage that runs several pairs in the sample. */
    template <typename Quad>
    void processLanes (const Quad& bands, const LaneDetector<Quad>& detector) noexcept;

    /** After every reader of the sample: the line inputs (lanesOf the two) become the newest entries
        of the look-ahead lines. */
    void endOfSample (const LaneQuadValues& lineInputs) noexcept { state.lookAheadLine.push (lineInputs); }

    /** The same in two steps, for a caller that has the line inputs (or what they are made from)
        before the end of the sample: after process(), they are written over the entries it has read,
        here; at the end of the sample, endOfSample() advances the lines. */
    LaneQuadValues& readEntries() noexcept { return state.lookAheadLine.oldestToOverwrite(); }
    void endOfSample() noexcept { state.lookAheadLine.advance(); }

    /** This sample's gains 1 / (1 + K) and outputs, lane by lane. */
    const LaneQuadValues& gains() const noexcept { return gain; }
    const LaneQuadValues& outputs() const noexcept { return output; }

    /** The same, per instance. */
    Result first() const noexcept { return { { gain.lanes[0], gain.lanes[1] }, { output.lanes[0], output.lanes[1] } }; }
    Result second() const noexcept { return { { gain.lanes[2], gain.lanes[3] }, { output.lanes[2], output.lanes[3] } }; }

    State state;
    Smoothers smoothers;

private:
    LaneSettings settings;
    LaneQuadValues gain { { 1.0, 1.0, 1.0, 1.0 } };
    LaneQuadValues output;
};
} // namespace tessaline
