#include "engine/stages/CodecBandLimit.h"

namespace tessaline
{
void CodecBandLimit::initialise() noexcept
{
}

void CodecBandLimit::step (ChainSignals& s, const EngineInputs& inputs) noexcept
{
    // Passes the signal through until the stage is built.
    s.secondSplit = {};
    s.secondSplit[0] = s.p;
}
} // namespace tessaline
