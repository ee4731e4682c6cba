#include "engine/stages/LevellerDisplay.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"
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

    const auto x = std::max (0.0, rf);
    rp += x - rp > peakRise ? peakAttack * (x - rp) : peakRelease * (0.0 - rp);

    const auto ratio = limitTo (1.0 / std::max (rf, rp), ratioLow, ratioHigh);
    s.levellerReductionDb = limitTo (20.0 * std::log10 (ratio), displayLowDb, displayHighDb);
}

void LevellerDisplay::endOfSample (const ChainSignals&, const StageContext&) noexcept
{
}
} // namespace tessaline
