#include "engine/stages/LevellerWidth.h"

namespace tessaline
{
void LevellerWidth::initialise() noexcept
{
    state = {};
}

void LevellerWidth::step (ChainSignals& s, const StageContext& context) noexcept
{
    // The width trackers come with the leveller.
}

void LevellerWidth::endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromLevellerWidth& handBack) noexcept
{
    // The width follower for the next sample comes with the stage.
}
} // namespace tessaline
