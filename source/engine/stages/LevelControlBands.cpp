#include "engine/stages/LevelControlBands.h"

namespace tessaline
{
void LevelControlBands::initialise() noexcept
{
}

void LevelControlBands::step (ChainSignals& s, const EngineInputs& inputs) noexcept
{
    // Nothing reaches the signal path from here yet.
}
} // namespace tessaline
