#include "engine/stages/LowBandCompressor.h"

namespace tessaline
{
void LowBandCompressor::initialise() noexcept
{
}

void LowBandCompressor::step (ChainSignals& s, const EngineInputs& inputs, const ChainNoise& noise) noexcept
{
    // Passes the signal through until the stage is built.
    s.bassStageOut = s.levelledPair;
}
} // namespace tessaline
