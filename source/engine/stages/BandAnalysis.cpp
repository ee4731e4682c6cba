#include "engine/stages/BandAnalysis.h"

namespace tessaline
{
void BandAnalysis::initialise() noexcept
{
}

void BandAnalysis::step (ChainSignals& s, const EngineInputs& inputs) noexcept
{
    // Passes the signal through until the stage is built.
    s.detailSum = {};
    for (const auto& band : s.firstSplit)
        s.detailSum = s.detailSum + band;

    s.q = {};
    s.q[0] = s.detailSum;
}
} // namespace tessaline
