#include "engine/stages/BandAnalysis.h"

#include "engine/blocks/utilities/NonFiniteStates.h"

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

    // The split moved to where the first sample puts it (the band gates hand back controls of 0 until
    // their own first sample), so that the first block after a prepare finds its design made.
    const auto frequenciesAB = bandAnalysisDetail::splitFrequenciesABFor (LanePair::both (0.0));
    moveSplit ({ frequenciesAB.lane0(), frequenciesAB.lane1(), bandAnalysisDetail::splitFrequencyCFor (0.0) });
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
