#include "engine/stages/LowFrequencyClippers.h"

namespace tessaline
{
void LowFrequencyClippers::initialise() noexcept
{
    state = {};
}

void LowFrequencyClippers::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Passes the signal through until the stage is built.
    s.limiterInput = s.bassStageOut;
}

void LowFrequencyClippers::endOfSample (const ChainSignals& s, const StageContext& context, RandomSource& clipperDither) noexcept
{
    clipperDither.draw();
}
} // namespace tessaline
