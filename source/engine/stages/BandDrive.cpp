#include "engine/stages/BandDrive.h"

namespace tessaline
{
void BandDrive::initialise() noexcept
{
}

void BandDrive::step (ChainSignals& s, const EngineInputs& inputs, const ChainNoise& noise) noexcept
{
    // Passes the signal through until the stage is built.
    s.p = {};
    for (const auto& band : s.q)
        s.p = s.p + band;
}
} // namespace tessaline
