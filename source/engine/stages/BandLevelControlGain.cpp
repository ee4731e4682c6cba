/*
 * Resets the empty stage state; the controls themselves reset through
 * BandLevelControls::initialise.
 */
#include "engine/stages/BandLevelControlGain.h"

namespace tessaline
{
void BandLevelControlGain::initialise() noexcept
{
    state = {};
}

} // namespace tessaline
