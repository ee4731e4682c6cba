#include "engine/stages/LevellerDisplay.h"

namespace tessaline
{
void LevellerDisplay::initialise() noexcept
{
    state = {};
}

void LevellerDisplay::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Nothing reaches the signal path from here yet.
}

void LevellerDisplay::endOfSample (const ChainSignals& s, const StageContext& context) noexcept
{
}
} // namespace tessaline
