/*
 * Computes the pulse ramp for a sample count and resets the stage; the analysis filters keep their
 * values unless non-finite.
 */
#include "engine/stages/LowBandCompressors.h"

#include "engine/blocks/utilities/NonFiniteStates.h"

namespace tessaline
{
double LowBandCompressors::pulseRampAt (std::uint32_t sampleCounter) noexcept
{
    using namespace lowBandCompressorsDetail;

    // A local remainder leaves the member pulsePosition untouched.
    PeriodRemainder position { 1.0 / pulseHz };
    return pulseRampFrom (position.of (timeOf (sampleCounter)));
}

void LowBandCompressors::initialise() noexcept
{
    state = {};
    subAndBassCompressors.reset();
    lowSplit = {};
    kWeighting = {};
    lowEqualiser = {};
    highEqualiser = {};
    clearNonFiniteStates (highPasses, spreadRatioSmoothers, sumLevel200Hz, heldMaximum4Hz);
}

} // namespace tessaline
