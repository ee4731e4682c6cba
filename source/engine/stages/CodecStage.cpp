#include "engine/stages/CodecStage.h"

namespace tessaline
{
void CodecStage::initialise() noexcept
{
}

void CodecStage::step (ChainSignals& s, const EngineInputs& inputs, const ChainNoise& noise) noexcept
{
    // Passes the signal through until the stage is built.
    s.codecOut = s.l2r2;
}
} // namespace tessaline
