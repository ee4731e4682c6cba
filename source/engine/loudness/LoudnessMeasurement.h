#pragma once

#include "engine/blocks/KWeightingFilter.h"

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

    Each window adds up the squares of the hop at hand and keeps the sums of its last hops (as many as
    make a window); at the end of a hop the window's sum is the sum of those, so a new reading appears
    every hop without a sample history and at the cost of one addition a sample. Readings are held
    between hop ends and are -infinity until a window has been filled once, and for digital silence.
    Plain data, no heap. */
class LoudnessMeasurement
{
public:
    /** Starts afresh at the model rate: both windows empty, weighting states cleared on the next sample. */
    void initialise() noexcept;

    /** Recomputes the hop and window lengths from the rate and empties both windows. */
    void setUpWindows() noexcept;

    /** Feeds one stereo sample; returns the readings as they stand after it. */
    LoudnessReadings measure (double left, double right) noexcept;

    void release() noexcept { released = true; }
    bool isReleased() const noexcept { return released; }

    static constexpr double designRate = 48000.0;
    static constexpr int momentarySlotCount = 4;
    static constexpr int shortTermSlotCount = 30;

private:
    template <int numSlots>
    struct Window
    {
        std::array<double, 2> hopSum {};                        // this hop's squares so far, left and right
        std::array<std::array<double, numSlots>, 2> hopSums {}; // the last numSlots hops' sums, left and right
        double samplesInHop = 0.0;
        int slotIndex = 0;                                      // where the next finished hop goes: the oldest
        double lastValue = -std::numeric_limits<double>::infinity();
        double hopCount = 0.0;

        void reset() noexcept;
        double step (double leftSquare, double rightSquare, double hopLength, double windowLength,
                     const std::array<double, 2>& weights) noexcept;
    };

    bool released = false;
    double sampleRate = designRate;
    std::array<double, 2> channelWeights { 1.0, 1.0 };
    std::int32_t filterReady = 0;
    KWeightingStates weighting;

    double hopLength = 4800.0;
    double momentaryLength = 19200.0;
    double shortTermHop = 4800.0;
    double shortTermLength = 144000.0;

    Window<momentarySlotCount> momentaryWindow;
    Window<shortTermSlotCount> shortTermWindow;
};
} // namespace tessaline
