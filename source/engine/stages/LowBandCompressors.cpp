#include "engine/stages/LowBandCompressors.h"

namespace tessaline
{
void LowBandCompressors::initialise() noexcept
{
}

void LowBandCompressors::step (ChainSignals& s, const EngineInputs& inputs, const FrameClock& clock) noexcept
{
    // Passes the signal through until the stage is built.
    s.recombinedPair = s.secondSplit[0];
    s.levellerInput = s.recombinedPair;
}
} // namespace tessaline
