/*
 * Each sample's squared, weighted values build up one hop's sums per channel. Each finished hop
 * goes into a ring of thirty slots. At every hop end, the momentary reading is summed from the
 * newest four slots and the short-term reading from all thirty.
 */
#include "engine/loudness/LoudnessMeasurement.h"

#include <cmath>

namespace tessaline
{
namespace
{
    constexpr double hopSeconds = 0.1;
    constexpr double loudnessOffsetDb = 0.691;
} // namespace

void LoudnessMeasurement::initialise() noexcept
{
    released = false;
    sampleRate = modelRate;
    channelWeights = { 1.0, 1.0 };
    weighting.clear();
    setUpWindows();
}

void LoudnessMeasurement::setUpWindows() noexcept
{
    // At 48000 Hz, a hop is 4800 samples, so the windows are 19200 and 144000 samples long. The
    // hop is at least one sample, so the hop counter always ends a hop.
    const auto hop = std::fmax (std::floor (sampleRate * hopSeconds), 1.0);
    hopLength = static_cast<std::int32_t> (hop);
    momentaryLength = hop * momentarySlotCount;
    shortTermLength = hop * shortTermSlotCount;

    hopSum = {};
    for (auto& channel : hopSums)
        channel.fill (0.0);
    samplesInHop = 0;
    slotIndex = 0;
    hopsFilled = 0;
    readings = {};
}

void LoudnessMeasurement::endHop() noexcept
{
    samplesInHop = 0;
    hopSums[0][(size_t) slotIndex] = hopSum.value[0];
    hopSums[1][(size_t) slotIndex] = hopSum.value[1];
    hopSum = {};
    // The slot just written becomes the newest, and slotIndex moves on to the oldest.
    slotIndex = (slotIndex + 1) % shortTermSlotCount;
    hopsFilled += hopsFilled < shortTermSlotCount ? 1 : 0;

    // Until a window's hops have passed, it has not yet been filled.
    if (hopsFilled >= momentarySlotCount)
        readings.momentary = readingOf (momentarySlotCount, momentaryLength);
    if (hopsFilled >= shortTermSlotCount)
        readings.shortTerm = readingOf (shortTermSlotCount, shortTermLength);
}

/** The loudness of the newest slotCount hops, added oldest first. */
double LoudnessMeasurement::readingOf (int slotCount, double windowLength) const noexcept
{
    std::array<double, 2> windowSum {};
    // slotIndex points at the oldest slot, so offsets from 30 - slotCount to 29 reach the newest
    // slotCount hops. For the momentary window, that is offsets 26 to 29.
    for (int k = shortTermSlotCount - slotCount; k < shortTermSlotCount; ++k)
        for (size_t c = 0; c < 2; ++c)
            windowSum[c] += hopSums[c][(size_t) ((slotIndex + k) % shortTermSlotCount)];

    // Mean squares, weighted per channel and summed. A silent window gives log10 (0), which is
    // -infinity.
    return 10.0 * std::log10 (channelWeights[0] * (windowSum[0] / windowLength) + channelWeights[1] * (windowSum[1] / windowLength))
           - loudnessOffsetDb;
}
} // namespace tessaline
