#pragma once

#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/KWeightingFilter.h"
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
        double heldSpread8Hz = 0.0; // the last outputs of the two gated smoothers, held while the gate is shut
        double heldSpread4Hz = 0.0;
        std::array<double, 2> positiveFollower {};
        std::array<double, 2> negativeFollower {};
        double levelTracker = 0.0;
        double slowLevel = 0.0;
        std::array<double, 4> gainTracker {};

        RateTrackingKWeightingFilter kWeighting;
        ParametricEqFilter presenceEqualiser;
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, RandomSource& levellerDither) noexcept;

    State state;

    // Runs on across initialise: the fixed filter sections and smoothers.
    OnePoleSection driveSmoother;    // 0.05 Hz
    OnePoleSection levelTrimSmoother; // 0.2 Hz
    std::array<std::array<DirectFormSection, subSonicSections>, 2> subSonicHighPass {};
    std::array<std::array<DirectFormSection, bandLimitSections>, 2> detectorBandLimit {};
    OnePoleSection sideLevelSmoother; // 500 Hz
    OnePoleSection midLevelSmoother;
    OnePoleSection peakLevelSmoother;
    OnePoleSection ituSmoother;
    OnePoleSection spreadSmoother8Hz;
    OnePoleSection spreadSmoother4Hz;
    OnePoleSection spreadSmoother10Hz;
    std::array<OnePoleSection, 2> lowContent60Hz {};
    std::array<OnePoleSection, 2> asymmetrySmoother {}; // 3 Hz
    OnePoleSection levelSmoother2Hz;
    std::array<OnePoleSection, 2> excessHighPass50Hz {};
    std::array<OnePoleSection, 2> excessSmoother20Hz {};
};
} // namespace tessaline
