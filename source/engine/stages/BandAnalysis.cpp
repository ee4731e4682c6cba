#include "engine/stages/BandAnalysis.h"

#include "engine/blocks/NonFiniteStates.h"

namespace tessaline
{
namespace
{
    // Four-band split.
    constexpr double splitOrder = 2.0;
    constexpr double splitStart = 0.0; // all three points at 1 Hz, order 1, until the first sample
} // namespace

double BandAnalysis::splitFrequencyA (double splitControlA) noexcept
{
    return bandAnalysisDetail::splitFrequenciesABFor (LanePair::both (splitControlA)).lane0();
}

double BandAnalysis::splitFrequencyB (double splitControlB) noexcept
{
    return bandAnalysisDetail::splitFrequenciesABFor (LanePair::both (splitControlB)).lane1();
}

double BandAnalysis::splitFrequencyC (double splitControlC) noexcept
{
    return bandAnalysisDetail::splitFrequencyCFor (splitControlC);
}

void BandAnalysis::initialise() noexcept
{
    state = {};
    fourBandSplit.setUp ({ splitStart, splitStart, splitStart }, { splitStart, splitStart, splitStart });
    fourBandSplitLanes.clear();
    clearNonFiniteStates (subBassAndLowsFirst, band1AndLowsSecond, subBassAndLowsFirstOrder, crossoverASmoother, crossover12Smoother);
}

void BandAnalysis::terminate() noexcept
{
    fourBandSplit.release();
}

TESSALINE_OUT_OF_LINE void BandAnalysis::moveSplit (const std::array<double, 3>& frequencies) noexcept
{
    state.splitFrequencies = frequencies;
    for (int slot = 1; slot <= 3; ++slot)
    {
        fourBandSplit.setCrossoverFrequency (slot, frequencies[(std::size_t) slot - 1]);
        fourBandSplit.setCrossoverOrder (slot, splitOrder);
    }
    fourBandSplit.updateDesign();
    fourBandSplitLanes.takeDesign (fourBandSplit.getDesign());
}

} // namespace tessaline
