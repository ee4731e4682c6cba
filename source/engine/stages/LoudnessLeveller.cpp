#include "engine/stages/LoudnessLeveller.h"

namespace tessaline
{
void LoudnessLeveller::initialise() noexcept
{
    state = {};
}

void LoudnessLeveller::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Passes the signal through until the stage is built.
    s.levelledPair = s.levellerInput;
}

void LoudnessLeveller::endOfSample (const ChainSignals& s, const StageContext& context, RandomSource& levellerDither) noexcept
{
    levellerDither.draw();
}
} // namespace tessaline
