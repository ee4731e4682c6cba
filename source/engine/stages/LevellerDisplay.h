#pragma once

#include <algorithm>

#include "engine/ChainSignals.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/dynamics/GatedFollower.h"

namespace tessaline
{
/** The reduction followers behind the LU G/R meter: the leveller's reduction weighted by the
    stereo spread, shown with a 3.5 s rise and a slow fall. It is small and runs every sample,
    so it is defined here, where the model's step can take it in without a call. */
struct LevellerDisplay
{
    static constexpr bool runsInQuads = false;

    /** Everything initialise resets. */
    struct State
    {
        double reductionFollower = 0.0;
        double reductionPeak = 0.0;
    };

    void initialise() noexcept;
    void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&) noexcept {}

    State state;

    // Runs on across initialise: nothing.

    static constexpr double spreadWeightFloor = 0.45; // times the ITU factor
    static constexpr double spreadWeightLow = 0.1;
    static constexpr double spreadWeightHigh = 1.0;
    static constexpr double followerRate = 6e-06; // per sample: a time constant of about 3.5 s
    static constexpr double peakRise = 0.0001;
    static constexpr double peakAttack = 0.1;      // per sample: a time constant of about 0.2 ms
    static constexpr double peakRelease = 2.5e-06; // per sample: a time constant of about 8.3 s
    static constexpr double displayHighDb = 0.0;

private:
    /** The display value of a reduction above 1, apart so that the step keeps no registers for
        the logarithm's call. */
    static void showReduction (ChainSignals& s, double reduction) noexcept;
};

inline void LevellerDisplay::run (ChainSignals& s, const StageContext&) noexcept
{
    const auto spread = s.stereoSpread > 1.0 ? 1.0 : std::max (spreadWeightFloor * s.ituFactor, s.stereoSpread);
    const auto r = s.levellerReduction * limitTo (spread, spreadWeightLow, spreadWeightHigh) + 1.0;

    auto& rf = state.reductionFollower;
    auto& rp = state.reductionPeak;
    rf = gatedFollower (rf, r, followerRate);

    // The peak rises a tenth of the way to the follower while the follower exceeds it, otherwise it
    // falls towards zero; both as one update with the rate and the target chosen.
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
