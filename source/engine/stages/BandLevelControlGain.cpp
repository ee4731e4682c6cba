#include "engine/stages/BandLevelControlGain.h"

namespace tessaline
{
void BandLevelControlGain::initialise() noexcept
{
}

void BandLevelControlGain::step (ChainSignals& s, const EngineInputs& inputs) noexcept
{
    // Nothing reaches the signal path from here yet.
}
} // namespace tessaline
