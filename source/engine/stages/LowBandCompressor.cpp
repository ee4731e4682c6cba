#include "engine/stages/LowBandCompressor.h"

namespace tessaline
{
void LowBandCompressor::initialise() noexcept
{
    state = {};
}

void LowBandCompressor::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Passes the signal through until the stage is built.
    s.bassStageOut = s.levelledPair;
}

void LowBandCompressor::endOfSample (const ChainSignals& s, const StageContext& context, RandomSource& bassDither) noexcept
{
    bassDither.draw();
}
} // namespace tessaline
