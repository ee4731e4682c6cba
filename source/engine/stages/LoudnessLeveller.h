#pragma once

#include <array>
#include <limits>

#include "engine/ChainSignals.h"
#include "engine/blocks/DirectFormChain.h"
#include "engine/blocks/KWeightingFilter.h"
#include "engine/blocks/LaneSections.h"
#include "engine/blocks/OnePoleSection.h"
#include "engine/blocks/ParametricEqFilter.h"

namespace tessaline
{
/** The slow loudness leveller between LUFS Drive and LUFS Target, with its 60 second Window
    and ITU Compliance behaviour. Owns the leveller dither.

    The pair is divided by 1 + K, K following a K-weighted, slightly equalised level through four
    trackers; a stereo analysis of a band-limited copy raises the measured level of programme with
    little side content when ITU Compliance asks for it. */
struct LoudnessLeveller
{
    static constexpr int subSonicSections = 3;
    static constexpr int bandLimitSections = 5; // four elliptic low-pass sections, then a high-pass

    /** Everything initialise resets. */
    struct State
    {
        double detectorEnvelope = 0.0;
        StereoPair previousWeighted;
        double sideFollower = 0.0;
        double gatedSideFollower = 0.0;
        std::array<double, 2> heldSpread {}; // the last outputs of the 8 and 4 Hz gated smoothers, held while the gate is shut
        std::array<double, 2> positiveFollower {};
        std::array<double, 2> negativeFollower {};
        double levelTracker = 0.0;
        double slowLevel = 0.0;
        std::array<double, 4> gainTracker {};

        KWeightingFilter kWeighting; // at the model rate
        ParametricEqFilter presenceEqualiser;
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;

    /** The step itself; step runs it compiled for AVX where the processor has it. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&, RandomSource& levellerDither) noexcept { levellerDither.draw(); }

    State state;

    // Runs on across initialise: the fixed filter sections and smoothers; both channels run side by
    // side in each pair (left in lane 0), the spread smoothers at 8 and 4 Hz likewise.
    LaneOnePoleSection driveAndTrimSmoothers; // 0.05 Hz and 0.2 Hz
    LaneDirectFormCascade<subSonicSections> subSonicHighPass;
    LaneDirectFormChain<bandLimitSections> detectorBandLimit;
    QuadOnePoleSection levelSmoothers500Hz; // side, mid, peak, ITU Compliance
    LaneOnePoleSection spreadSmoothers8And4Hz;
    OnePoleSection spreadSmoother10Hz;
    LaneOnePoleSection lowContent60Hz;
    LaneOnePoleSection asymmetrySmoother; // 3 Hz
    OnePoleSection levelSmoother2Hz;
    LaneOnePoleSection excessHighPass50Hz;
    LaneOnePoleSection excessSmoother20Hz;

    /** The ITU factor for the last smoothed ITU Compliance it was taken of: the smoother settles on
        the setting, and the same value gives the same roots (NaN never matches). */
    struct ItuFactor
    {
        double itu = std::numeric_limits<double>::quiet_NaN();
        double factor = 0.0;
    };
    ItuFactor ituFactorMemo;
};
} // namespace tessaline
