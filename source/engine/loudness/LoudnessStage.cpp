#include "engine/loudness/LoudnessStage.h"

#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/utilities/NonFiniteStates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tessaline
{
namespace
{
    /** std::round: halves away from zero, the sign kept (also on a zero), infinities and NaN as
        they are; without the library call. */
    double roundHalfAwayFromZero (double x) noexcept
    {
        constexpr double wholeFrom = 0x1p52; // every double this large is a whole number
        const auto magnitude = std::fabs (x);
        if (! (magnitude < wholeFrom))
            return x;

        const auto whole = (double) (std::int64_t) magnitude;
        return std::copysign (magnitude - whole >= 0.5 ? whole + 1.0 : whole, x); // the difference is exact
    }

    constexpr double tenthsPerUnit = 10.0;
    constexpr double unitsPerTenth = 0.1;
    constexpr double levelScale = 20.0;
} // namespace

double roundToDisplay (double lufs) noexcept
{
    return roundHalfAwayFromZero (lufs * tenthsPerUnit) * unitsPerTenth;
}

void LoudnessStage::initialise() noexcept
{
    measurement.initialise();

    inputFactor = 0.0;
    displayQueues.reset();
    gateThreshold = 0.0;
    heldLevel = 0.0;
    gatedLevel = 0.0;
    lastTruePeakDb = 0.0;
    restartEnvelope = 0.0;
    integratedLevel = 0.0;

    // The follower and the start-up ramp run on through a re-prepare, so a non-finite sample that
    // reached the follower would otherwise disable the relative gate for the life of the instance.
    // The measurement recovers here, so this is where they recover too.
    clearNonFiniteStates (levelFollowerState, startupRampState);
}

void LoudnessStage::noteMomentaryReading (double momentaryLufs) noexcept
{
    memoMomentaryReading = momentaryLufs;
    memoMomentaryDisplay = roundToDisplay (momentaryLufs);
    memoMomentaryLevel = powChecked (10.0, momentaryLufs * 0.05);
    memoMomentaryScaledLevel = levelScale * memoMomentaryLevel;
    memoMomentaryFollowerInput = smoother4Hz.b * memoMomentaryScaledLevel;
}

void LoudnessStage::noteTruePeakGain (double truePeakGain) noexcept
{
    constexpr double smallestTruePeakGain = 0.0001;
    memoTruePeakGain = truePeakGain;
    memoTruePeakDb = std::round (20.0 * std::log10 (std::max (truePeakGain, smallestTruePeakGain)));
}

void LoudnessStage::trackIntegrated (double momentaryLufs, double truePeakGain) noexcept
{
    if (! (momentaryLufs == memoMomentaryReading))
        noteMomentaryReading (momentaryLufs);
    trackLevel (momentaryLufs, truePeakGain);
}

double LoudnessStage::integratedDisplayValueOf (double level) const noexcept
{
    // The display value of a level and the levels that give the same tenth, taken a millionth of a
    // decibel inside the tenth's edges, far beyond any rounding of the logarithm.
    const auto tenths = roundHalfAwayFromZero (levelScale * std::log10 (level) * tenthsPerUnit);
    displayedIntegrated = tenths * unitsPerTenth;

    constexpr double tenthsPerDecade = levelScale * tenthsPerUnit;
    constexpr double edgeMargin = 1e-9;
    displayedLevelLowest = std::pow (10.0, (tenths - 0.5) / tenthsPerDecade) * (1.0 + edgeMargin);
    displayedLevelHighest = std::pow (10.0, (tenths + 0.5) / tenthsPerDecade) * (1.0 - edgeMargin);
    return displayedIntegrated;
}

void LoudnessStage::terminate() noexcept
{
    if (! measurement.isReleased())
        measurement.release();
}
} // namespace tessaline
