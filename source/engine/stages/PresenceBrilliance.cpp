#include "engine/stages/PresenceBrilliance.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/LaneQuadForms.h"

namespace tessaline
{
namespace
{
    using Pair = BandCompressor::Pair;

    constexpr double driveBaseWeight = 0.77;
    constexpr double driveBase = 2.51189;
    constexpr double driveDensityWeight = 0.23;
    constexpr double driveDensityGain = 6.8;
    constexpr double driveDensityScale = 6.0;
    constexpr double driveDensityLowest = 0.5;
    constexpr double driveDensityHighest = 2.0;
} // namespace

double PresenceBrilliance::bandDriveGainFor (double densityControl) noexcept
{
    const auto scaled = driveDensityScale * densityControl;
    const auto e = limitTo (std::min (std::sqrt (scaled), scaled), driveDensityLowest, driveDensityHighest);
    return driveBaseWeight * driveBase + driveDensityWeight * driveDensityGain * e;
}

void PresenceBrilliance::initialise() noexcept
{
    state = {};
    midAndPresenceCompressors.reset();
    highAndBrillianceCompressors.reset();
}

void PresenceBrilliance::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestQuadForm (*this, s, context);
}
} // namespace tessaline
