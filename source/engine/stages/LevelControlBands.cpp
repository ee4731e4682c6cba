#include "engine/stages/LevelControlBands.h"

namespace tessaline
{
void LevelControlBands::initialise() noexcept
{
    state = {};
}

void LevelControlBands::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Nothing reaches the signal path from here yet.
}

void LevelControlBands::endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromLevelControlBands& handBack) noexcept
{
    // A, X3 and X4 for the next sample come with the stage.
}
} // namespace tessaline
