/*
 * Zeroes the followers and turns a reduction above 1 into a dB reading, clamped to -20 .. 0 dB.
 */
#include "engine/stages/LevellerDisplay.h"

#include "engine/blocks/utilities/FastMath.h"

namespace tessaline
{
void LevellerDisplay::initialise() noexcept
{
    state = {};
}

void LevellerDisplay::showReduction (ChainSignals& s, double reduction) noexcept
{
    constexpr double ratioLow = -0.0001;
    constexpr double ratioHigh = 1.0;
    constexpr double displayLowDb = -20.0;

    // For example, a reduction of 2 gives a ratio of 0.5, which reads about -6 dB.
    const auto ratio = limitTo (1.0 / reduction, ratioLow, ratioHigh);
    s.levellerReductionDb = limitTo (20.0 * log10Fast (ratio), displayLowDb, displayHighDb);
}
} // namespace tessaline
