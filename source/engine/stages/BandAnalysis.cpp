#include "engine/stages/BandAnalysis.h"

namespace tessaline
{
void BandAnalysis::initialise() noexcept
{
    state = {};
}

void BandAnalysis::step (ChainSignals& s, const StageContext& context) noexcept
{
    // Passes the signal through until the stage is built.
    s.detailSum = {};
    for (const auto& band : s.firstSplit)
        s.detailSum = s.detailSum + band;

    s.q = {};
    s.q[0] = s.detailSum;
}

void BandAnalysis::endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromBandAnalysis& handBack) noexcept
{
    // The crossover and equaliser controls for the next sample come with the stage.
}
} // namespace tessaline
