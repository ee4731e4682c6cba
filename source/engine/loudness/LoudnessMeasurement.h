#pragma once

#include "engine/blocks/utilities/ModelRate.h"
#include "engine/blocks/lanes/ChannelPair.h"
#include "engine/blocks/filters/KWeightingFilter.h"

#include <array>
#include <cstdint>
#include <limits>

namespace tessaline
{
/** Momentary (400 ms) and short-term (3 s) programme loudness in LUFS, each refreshed every 100 ms. */
struct LoudnessReadings
{
    double momentary = -std::numeric_limits<double>::infinity();
    double shortTerm = -std::numeric_limits<double>::infinity();
};

/** The programme-loudness meter: loudness weighting of each channel, mean square over a sliding
    window, weighted channel sum, 10 log10 of the sum - 0.691.

    Both windows move by the same hop, so they share one sum of the squares of the hop at hand and one
    ring of the last hops' sums (as many as make the longer window); at the end of a hop each window's
    sum is the sum of its newest hops, so a new reading appears every hop without a sample history and
    at the cost of one addition a sample. Readings are held between hop ends and are -infinity until a
    window has been filled once, and for digital silence. Plain data, no heap. */
class LoudnessMeasurement
{
public:
    /** Starts afresh at the model rate: both windows empty, weighting states cleared. */
    void initialise() noexcept;

    /** Recomputes the hop and window lengths from the rate and empties both windows. */
    void setUpWindows() noexcept;

    /** Feeds one stereo sample; returns the readings as they stand after it. */
    LoudnessReadings measure (double left, double right) noexcept
    {
        const auto weighted = weighting.process (LanePair::of (left, right));
        hopSum.set (hopSum.lanes() + weighted * weighted);

        if (++samplesInHop >= hopLength)
            endHop();

        return readings;
    }

    void release() noexcept { released = true; }
    bool isReleased() const noexcept { return released; }

    static constexpr int momentarySlotCount = 4;
    static constexpr int shortTermSlotCount = 30;

private:
    /** Files the hop's sums into the ring and takes the readings of every window filled by now. */
    void endHop() noexcept;

    double readingOf (int slotCount, double windowLength) const noexcept;

    bool released = false;
    double sampleRate = modelRate;
    std::array<double, 2> channelWeights { 1.0, 1.0 };
    KWeightingStates weighting;

    ChannelPair hopSum;                                              // this hop's squares so far, left and right
    std::array<std::array<double, shortTermSlotCount>, 2> hopSums {}; // the last hops' sums, left and right
    std::int32_t samplesInHop = 0;
    std::int32_t slotIndex = 0;   // where the next finished hop goes: the oldest
    std::int32_t hopsFilled = 0;  // hops in the ring, up to its size
    LoudnessReadings readings;

    std::int32_t hopLength = 4800;
    double momentaryLength = 19200.0;
    double shortTermLength = 144000.0;
};
} // namespace tessaline
