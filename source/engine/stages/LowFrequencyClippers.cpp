#include "engine/stages/LowFrequencyClippers.h"

namespace tessaline
{
void LowFrequencyClippers::initialise() noexcept
{
}

void LowFrequencyClippers::step (ChainSignals& s, const EngineInputs& inputs, const ChainNoise& noise) noexcept
{
    // Passes the signal through until the stage is built.
    s.limiterInput = s.bassStageOut;
}
} // namespace tessaline
