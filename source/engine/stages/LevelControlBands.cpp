/*
 * Resets the stage and caches the high bands of its three crossovers. initialise clears the state,
 * sets each split to its fixed order and empties the three cached high bands. Their NaN frequency
 * then makes the first run call redesign for every split. redesign writes one frequency, redesigns
 * the split and keeps at most two of its non-identity high sections, plus the polarity, for run to
 * place side by side.
 */
#include "engine/stages/LevelControlBands.h"

namespace tessaline
{
namespace
{
    constexpr double band2Order = 1.0;
    constexpr double band1Order = 2.0;
    constexpr double tightnessOrder = 1.0;
} // namespace

TESSALINE_OUT_OF_LINE void LevelControlBands::HighBand::redesign (CrossoverFilter<1>& split, double frequency) noexcept
{
    // Stored first, so that update passes over this frequency until a different one arrives.
    writtenFrequency = frequency;
    split.setCrossoverFrequency (1, frequency);
    split.updateDesign();
    const auto& design = split.getDesign();
    const auto& sections0 = design.sections[0];
    // Cleared so that a slot the loop leaves empty keeps nothing from an earlier design. An
    // order-1 split fills only slot 0.
    sections = {};
    std::size_t count = 0;
    // Identity sections are skipped, and the count check caps the kept sections at two.
    for (std::size_t k = 0; k < design.prepared[0].high.size(); ++k)
        if (! design.prepared[0].high[k].identity && count < sections.size())
            sections[count++] = { sections0.highNumerators[k], sections0.highDenominators[k] };
    polarity = sections0.polarity;
}

double LevelControlBands::tightnessFrequencyFor (double bassTightness) noexcept
{
    return levelControlBandsDetail::tightnessEdgeFor (bassTightness);
}

void LevelControlBands::initialise() noexcept
{
    state = {};
    band2Split.setUp ({ 0.0 }, { band2Order });
    band1Split.setUp ({ 0.0 }, { band1Order });
    tightnessDesign.setUp ({ 0.0 }, { 0.0 });
    tightnessDesign.setCrossoverOrder (1, tightnessOrder, CrossoverCompare::plain);
    // A default HighBand has a NaN writtenFrequency, which never compares equal, so the next
    // update always redesigns.
    band2High = {};
    band1High = {};
    tightnessHigh = {};
}

} // namespace tessaline
