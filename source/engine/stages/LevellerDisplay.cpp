#include "engine/stages/LevellerDisplay.h"

namespace tessaline
{
void LevellerDisplay::initialise() noexcept
{
}

void LevellerDisplay::step (ChainSignals& s, const EngineInputs& inputs) noexcept
{
    // Nothing reaches the signal path from here yet.
}
} // namespace tessaline
