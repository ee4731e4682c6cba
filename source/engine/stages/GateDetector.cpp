/*
 * Resets the gate detector's hold state, sets up the K-weighting at modelRate, and clears only
 * non-finite values from its running filters.
 */
#include "engine/stages/GateDetector.h"

#include "engine/blocks/utilities/NonFiniteStates.h"

namespace tessaline
{
void GateDetector::initialise() noexcept
{
    state = {};
    kWeighting.setUp (modelRate);
    clearNonFiniteStates (slowRamp, highPass, lowPass, levelSmoother, openSmoother);
}

void GateDetector::release() noexcept
{
    kWeighting.release();
}

} // namespace tessaline
