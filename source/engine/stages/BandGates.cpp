/*
 * Out-of-line BandGates members: initialise resets State and sets up band 3's weighting object,
 * which terminate releases.
 */
#include "engine/stages/BandGates.h"

#include "engine/blocks/utilities/NonFiniteStates.h"

namespace tessaline
{
double BandGates::densityFactor (double densityControl) noexcept
{
    // A step, not a curve: 0.4 gives 1.0, 0.45 gives 1.882, 0.6 gives 3.16228, and above 0.66 it
    // falls back to 1.882.
    return bandGatesDetail::densityFactorFor (densityControl);
}

void BandGates::initialise() noexcept
{
    state = {};
    band3Weighting.setUp (modelRate);
    for (auto& section : bandFilters)
        section.clearSecondPair(); // the weighting starts from rest as its object does
    clearNonFiniteStates (bandFilters[0], bandFilters[1], band1HighPassRest, level50Hz, slowLevels, ownDominance, restDominance, dominance, overallFollower, splitSmoothers);
}

void BandGates::terminate() noexcept
{
    band3Weighting.release();
}

} // namespace tessaline
