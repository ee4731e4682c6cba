/*
 * Resets the leveller and sets up its two state filters: the K-weighting at the model rate and a 3
 * kHz presence equaliser. It also passes every filter and smoother that runs on across initialise
 * to clearNonFiniteStates.
 */
#include "engine/stages/LoudnessLeveller.h"

#include "engine/blocks/utilities/ModelRate.h"
#include "engine/blocks/utilities/NonFiniteStates.h"

namespace tessaline
{
namespace
{
    // The loudness detector's presence equaliser, designed by initialise.
    constexpr double equaliserCentreHz = 3000.0;
    constexpr double equaliserBandwidthHz = 2500.0;
    constexpr double equaliserGainDb = 0.3;
} // namespace

void LoudnessLeveller::initialise() noexcept
{
    // This must come first: it replaces kWeighting and presenceEqualiser, so any setUp made before
    // it would be undone.
    state = {};
    state.kWeighting.setUp (modelRate);
    state.presenceEqualiser.setUp (ParametricEqFilter::Kind::full, equaliserCentreHz, equaliserBandwidthHz, equaliserGainDb);
    clearNonFiniteStates (driveAndTrimSmoothers, subSonicHighPass, detectorBandLimit, levelSmoothers500Hz,
                          spreadSmoothers8And4Hz, spreadSmoother10Hz,
                          lowContent60Hz, asymmetrySmoother, levelSmoother2Hz, excessHighPass50Hz, excessSmoother20Hz);
}

} // namespace tessaline
