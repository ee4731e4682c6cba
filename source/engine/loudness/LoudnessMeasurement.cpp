#include "engine/loudness/LoudnessMeasurement.h"

#include <cmath>

namespace tessaline
{
namespace
{
    constexpr double hopSeconds = 0.1;
    constexpr double loudnessOffsetDb = 0.691;
} // namespace

template <int numSlots>
void LoudnessMeasurement::Window<numSlots>::reset() noexcept
{
    hopSum = {};
    for (auto& channel : hopSums)
        channel.fill (0.0);

    samplesInHop = 0.0;
    slotIndex = 0;
    lastValue = -std::numeric_limits<double>::infinity();
    hopCount = 0.0;
}

template <int numSlots>
double LoudnessMeasurement::Window<numSlots>::step (double leftSquare, double rightSquare, double hopLen, double windowLength,
                                                    const std::array<double, 2>& weights) noexcept
{
    hopSum[0] += leftSquare;
    hopSum[1] += rightSquare;

    if (samplesInHop + 1.0 >= hopLen)
    {
        hopCount += 1.0;
        hopSums[0][(size_t) slotIndex] = hopSum[0];
        hopSums[1][(size_t) slotIndex] = hopSum[1];
        hopSum = {};
        slotIndex = (slotIndex + 1) % numSlots;

        // Until numSlots hops have passed, the window has not yet been filled.
        if (hopCount > numSlots - 1)
        {
            std::array<double, 2> windowSum {};
            for (int k = 0; k < numSlots; ++k) // oldest first
                for (size_t c = 0; c < 2; ++c)
                    windowSum[c] += hopSums[c][(size_t) ((slotIndex + k) % numSlots)];

            lastValue = 10.0 * std::log10 (weights[0] * (windowSum[0] / windowLength) + weights[1] * (windowSum[1] / windowLength))
                        - loudnessOffsetDb;
        }

        samplesInHop = 0.0;
    }
    else
    {
        samplesInHop += 1.0;
    }

    return lastValue;
}

void LoudnessMeasurement::initialise() noexcept
{
    released = false;
    sampleRate = designRate;
    channelWeights = { 1.0, 1.0 };
    filterReady = 0;
    setUpWindows();
}

void LoudnessMeasurement::setUpWindows() noexcept
{
    hopLength = std::fmax (std::floor (sampleRate * hopSeconds), 1.0);
    momentaryLength = hopLength * momentarySlotCount;
    shortTermHop = std::fmax (std::floor (sampleRate * hopSeconds), 1.0);
    shortTermLength = shortTermHop * shortTermSlotCount;

    momentaryWindow.reset();
    shortTermWindow.reset();
}

LoudnessReadings LoudnessMeasurement::measure (double left, double right) noexcept
{
    if (filterReady != 1)
    {
        weighting.clear();
        filterReady = 1;
    }

    double weightedLeft, weightedRight;
    weighting.process (left, right, weightedLeft, weightedRight);

    const auto squareLeft = weightedLeft * weightedLeft;
    const auto squareRight = weightedRight * weightedRight;

    LoudnessReadings readings;
    readings.momentary = momentaryWindow.step (squareLeft, squareRight, hopLength, momentaryLength, channelWeights);
    readings.shortTerm = shortTermWindow.step (squareLeft, squareRight, shortTermHop, shortTermLength, channelWeights);
    return readings;
}
} // namespace tessaline
