/*
 * Resets the divisor state; the analysis filters run on, losing only non-finite values.
 */
#include "engine/stages/LowBandCompressor.h"

#include "engine/blocks/utilities/NonFiniteStates.h"

namespace tessaline
{
void LowBandCompressor::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (lowBandHighPass45Hz, levelSmoothers, slowLevelInputSmoother);
}

} // namespace tessaline
