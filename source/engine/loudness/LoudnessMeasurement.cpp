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
    for (auto& channel : accumulators)
        channel.fill (0.0);

    samplesInHop = 0.0;
    slotIndex = 0;
    lastValue = -std::numeric_limits<double>::infinity();
    hopCount = 0.0;
}

template <int numSlots>
double LoudnessMeasurement::Window<numSlots>::step (double leftTerm, double rightTerm, double hopLen,
                                                    const std::array<double, 2>& weights) noexcept
{
    for (auto& slot : accumulators[0])
        slot += leftTerm;
    for (auto& slot : accumulators[1])
        slot += rightTerm;

    if (samplesInHop + 1.0 >= hopLen)
    {
        hopCount += 1.0;

        // Until numSlots hops have passed, the slot at hand has not yet seen a whole window.
        if (hopCount > numSlots - 1)
            lastValue = 10.0 * std::log10 (weights[0] * accumulators[0][(size_t) slotIndex]
                                           + weights[1] * accumulators[1][(size_t) slotIndex])
                        - loudnessOffsetDb;

        accumulators[0][(size_t) slotIndex] = 0.0;
        accumulators[1][(size_t) slotIndex] = 0.0;
        slotIndex = (slotIndex + 1) % numSlots;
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
    readings.momentary = momentaryWindow.step (squareLeft / momentaryLength, squareRight / momentaryLength,
                                               hopLength, channelWeights);
    readings.shortTerm = shortTermWindow.step (squareLeft / shortTermLength, squareRight / shortTermLength,
                                               shortTermHop, channelWeights);
    return readings;
}
} // namespace tessaline
