/*
 * Designs the second five-band split for the codecs and resets the stage state. The split designs
 * are made once, in initialise, and run picks one per sample by codec index. The band-limit and
 * emphasis filters are not reset with the state, so their sections run on.
 */
#include "engine/stages/CodecBandLimit.h"

#include "engine/blocks/design/CrossoverDesign.h"
#include "engine/blocks/filters/CrossoverSections.h"
#include "engine/blocks/utilities/NonFiniteStates.h"

namespace tessaline
{
namespace
{
    constexpr double crossover1Hz = 180.0;
    constexpr double crossover2Hz = 650.0;
    constexpr double crossover3Hz = 3500.0;
    constexpr double highestCrossoverHz = 10000.0;
    constexpr double highestCrossoverCodec2Hz = 13000.0;
    constexpr double crossoverOrder = 4.0;
} // namespace

double CodecBandLimit::highestCrossoverFor (int codecIndex) noexcept
{
    using namespace codecBandLimitDetail;

    // Only index 2 moves the highest crossover to 13 kHz.
    return codecIndex == wideCodec ? highestCrossoverCodec2Hz : highestCrossoverHz;
}

std::array<double, 4> CodecBandLimit::splitFrequenciesFor (int codecIndex) noexcept
{
    return { crossover1Hz, crossover2Hz, crossover3Hz, highestCrossoverFor (codecIndex) };
}

void CodecBandLimit::initialise() noexcept
{
    using namespace codecBandLimitDetail;

    state = {};

    // Index 0 stands for every codec but the wide one, so these two designs cover indexes 0 to 4
    // through splitDesignIndexFor.
    for (const auto codecIndex : { 0, wideCodec })
    {
        const auto frequencies = splitFrequenciesFor (codecIndex);
        std::array<CrossoverSections, 4> design;
        for (std::size_t k = 0; k < design.size(); ++k)
            designCrossoverSections (frequencies[k], crossoverOrder, modelRate, design[k]);
        splitDesigns[splitDesignIndexFor (codecIndex)] = LaneFiveBandSplit::Design::of (design);
    }

    clearNonFiniteStates (bandLimits, lowPass15kLast, lowPass16k, emphasisBandPass, emphasisHighPass);
}

} // namespace tessaline
