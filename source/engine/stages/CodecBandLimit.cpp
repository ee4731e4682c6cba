#include "engine/stages/CodecBandLimit.h"

namespace tessaline
{
void CodecBandLimit::initialise() noexcept
{
    state = {};
}

void CodecBandLimit::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Passes the signal through until the stage is built.
    s.secondSplit = {};
    s.secondSplit[0] = s.p;
}

void CodecBandLimit::endOfSample (const ChainSignals& s, const StageContext& context) noexcept
{
}
} // namespace tessaline
