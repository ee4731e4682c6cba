#include "engine/stages/BandLevelControlGain.h"

namespace tessaline
{
void BandLevelControlGain::initialise() noexcept
{
    state = {};
}

void BandLevelControlGain::step (ChainSignals& s, const StageContext& context, BandLevelControls& levelControls) noexcept
{
    run<SplitLaneQuad> (s, context, levelControls);
}
} // namespace tessaline
