#include "engine/stages/BandLevelControlGain.h"

namespace tessaline
{
void BandLevelControlGain::initialise() noexcept
{
    state = {};
}

void BandLevelControlGain::step (ChainSignals& s, const StageContext& context, BandLevelControls& levelControls) noexcept
{
    // Nothing reaches the signal path from here yet.
}

void BandLevelControlGain::endOfSample (const ChainSignals& s, const StageContext& context) noexcept
{
}
} // namespace tessaline
