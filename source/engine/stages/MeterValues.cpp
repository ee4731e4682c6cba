/*
 * Out-of-line parts of the meter stage: static helpers that forward to the detail functions the
 * step inlines, so both give the same values; construction, which fixes the per-band detector
 * inputs; the reset; and the hand-off of the meter queues.
 */
#include "engine/stages/MeterValues.h"

#include "engine/blocks/utilities/ModelRate.h"

#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/utilities/FastMath.h"
#include "engine/blocks/utilities/GainDecibels.h"
#include "engine/blocks/utilities/NonFiniteStates.h"
#include "engine/blocks/utilities/PeriodRemainder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace tessaline
{
using namespace meterValuesDetail;

double MeterValues::gateModulation (std::uint32_t sampleCounter, double weightedLevel) noexcept
{
    PeriodRemainder position { 1.0 / pulseFrequency };
    // The ramp's time within its 1/65 s period; halfway through, saw = 2, so at level 1 the gap
    // limits to 0.10025 and the flag is 1.
    return modulationAt (position.of ((double) sampleCounter / modelRate), weightedLevel);
}

double MeterValues::holdCountFactor (double bandCountMemory) noexcept
{
    // Memory 2 gives count 3 and half rate; memory 4 gives count 5 and full rate.
    return shareOfHoldRate (bandCountMemory);
}

double MeterValues::gainDb (double gain) noexcept
{
    // A gain of 0.5 gives about -6.02 dB; 1 or more gives exactly 0.
    return meterDecibels (gain);
}

MeterValues::MeterValues() noexcept : rampPosition (1.0 / pulseFrequency)
{
    // run never writes these three, so they are set only here.
    detectorInputs.bandRate = bandRate;
    detectorInputs.bandWeight = bandWeightOfControl;
    detectorInputs.levelWeight = bandLevelWeight;
}

void MeterValues::initialise() noexcept
{
    state = {};

    state.meterFifos.reset();
    // These filters sit outside state and keep running across the reset.
    clearNonFiniteStates (ellipticLowPass, normaliserHighPass, bandBank.first, bandBank.second, bandBank.levelSmoothers, holdCountSmoother);
}

std::array<double, MeterValues::numMeters> MeterValues::roundedForDisplay (const std::array<double, numMeters>& valuesDb) noexcept
{
    return metersForDisplay<BaselineQuad> (valuesDb);
}

void MeterValues::takeMeterPairs (std::array<DisplayPair, numMeters>& meterPairs) noexcept
{
    // Call only on publication samples.
    state.meterFifos.takePairs (meterPairs);
}
} // namespace tessaline
