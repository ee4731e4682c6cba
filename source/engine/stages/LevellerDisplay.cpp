#include "engine/stages/LevellerDisplay.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/FastMath.h"
#include "engine/blocks/GatedFollower.h"

namespace tessaline
{
namespace
{
    constexpr double spreadWeightFloor = 0.45; // times the ITU factor
    constexpr double spreadWeightLow = 0.1;
    constexpr double spreadWeightHigh = 1.0;
    constexpr double followerRate = 6e-06; // 3.5 s
    constexpr double peakRise = 0.0001;
    constexpr double peakAttack = 0.1;
    constexpr double peakRelease = 2.5e-06; // 8.3 s
    constexpr double ratioLow = -0.0001;
    constexpr double ratioHigh = 1.0;
    constexpr double displayLowDb = -20.0;
    constexpr double displayHighDb = 0.0;

    /** The display value of a reduction above 1, apart so that the step keeps no registers for
        the logarithm's call. */
    [[gnu::noinline]] void showReduction (ChainSignals& s, double reduction) noexcept
    {
        const auto ratio = limitTo (1.0 / reduction, ratioLow, ratioHigh);
        s.levellerReductionDb = limitTo (20.0 * log10Fast (ratio), displayLowDb, displayHighDb);
    }
} // namespace

void LevellerDisplay::initialise() noexcept
{
    state = {};
}

void LevellerDisplay::step (ChainSignals& s, const StageContext&) noexcept
{
    const auto spread = s.stereoSpread > 1.0 ? 1.0 : std::max (spreadWeightFloor * s.ituFactor, s.stereoSpread);
    const auto r = s.levellerReduction * limitTo (spread, spreadWeightLow, spreadWeightHigh) + 1.0;

    auto& rf = state.reductionFollower;
    auto& rp = state.reductionPeak;
    rf = gatedFollower (rf, r, followerRate);

    // The peak rises a tenth of the way to the follower while the follower exceeds it, otherwise it
    // falls towards zero; both as one update with the rate and the target chosen, which the compiler
    // turns into selections rather than a branch the input decides.
    const auto x = std::max (0.0, rf);
    const auto rising = x - rp > peakRise;
    rp += (rising ? peakAttack : peakRelease) * ((rising ? x : 0.0) - rp);

    // A reduction up to 1 gives a ratio limited to 1 and reads 0 dB: neither the ratio nor its
    // logarithm is needed then (a NaN takes the long way, as it always did).
    const auto reduction = std::max (rf, rp);
    if (reduction <= 1.0)
        s.levellerReductionDb = displayHighDb;
    else
        showReduction (s, reduction);
}
} // namespace tessaline
