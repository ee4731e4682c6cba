#include "engine/stages/BandGates.h"

namespace tessaline
{
void BandGates::initialise() noexcept
{
}

void BandGates::step (ChainSignals& s, const EngineInputs& inputs) noexcept
{
    // Nothing reaches the signal path from here yet.
}
} // namespace tessaline
