/*
 * Resets the low-frequency clipper stage: the input delay and clipper lines in state go back to
 * their defaults.
 */
#include "engine/stages/LowFrequencyClippers.h"

#include "engine/blocks/utilities/NonFiniteStates.h"

namespace tessaline
{
void LowFrequencyClippers::initialise() noexcept
{
    state = {};
    // These filters sit outside state, so the reset leaves them running.
    clearNonFiniteStates (slowLevelSmoother, lowPeakLowPass, lowPeakHighPasses,
                          clipLevelLowPass150Hz, clipLevelLowPass500Hz);
    clearNonFiniteStates (clipperFilters.stageOneLowPass, clipperFilters.stageTwoLowPass);
}

} // namespace tessaline
