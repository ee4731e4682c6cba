/*
 * Out-of-line BandDrive members: the Highs factor forwarded to its inlined form, and initialise,
 * which resets State.
 */
#include "engine/stages/BandDrive.h"

#include "engine/blocks/utilities/NonFiniteStates.h"

namespace tessaline
{
double BandDrive::highsFactorFor (double rampedHighs, double codec) noexcept
{
    return bandDriveDetail::highsFactorOf (rampedHighs, codec);
}

void BandDrive::initialise() noexcept
{
    state = {};
    // The filters that run on across initialise are not reset with State; they only pass through
    // clearNonFiniteStates.
    clearNonFiniteStates (clipLevelLowPass, clipLevelHighPass, clipLevelSmoother, excessSmoothers,
                          overloadSmoother2Hz, overloadHighPasses, overloadSmoother8Hz,
                          bandSwingHighPasses, bandClipperFilters.stageOneLowPass,
                          bandClipperFilters.stageTwoLowPass);
}

} // namespace tessaline
