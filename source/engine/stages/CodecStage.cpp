#include "engine/stages/CodecStage.h"

namespace tessaline
{
void CodecStage::initialise() noexcept
{
    state = {};
}

void CodecStage::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Passes the signal through until the stage is built.
    s.codecOut = s.l2r2;
}

void CodecStage::endOfSample (const ChainSignals& s, const StageContext& context) noexcept
{
}
} // namespace tessaline
