#include "engine/stages/LoudnessLeveller.h"

namespace tessaline
{
void LoudnessLeveller::initialise() noexcept
{
}

void LoudnessLeveller::step (ChainSignals& s, const EngineInputs& inputs, const ChainNoise& noise) noexcept
{
    // Passes the signal through until the stage is built.
    s.levelledPair = s.levellerInput;
}
} // namespace tessaline
