#pragma once

#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/DelayLine.h"
#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/LaneCrossoverSplits.h"
#include "engine/blocks/LanePair.h"
#include "engine/blocks/LaneSections.h"
#include "engine/blocks/LookAheadClipperPair.h"
#include "engine/blocks/OnePoleSection.h"

namespace tessaline
{
/** Drive and Lows on band 1, the look-ahead bass clipper (the first of the chain's two look-ahead
    clippers), the bass-overload follower measured on last sample's recombined pair, and P, the
    clipped band recombined with the level-control bands 226 samples late. Owns the band clipper's two
    noise sources. */
struct BandDrive
{
    static constexpr std::size_t clipInputDelay = 57;
    static constexpr std::size_t upperBandDelay = 226; // 57 + 130 + 39: the clipper's whole look-ahead

    /** Everything initialise resets. */
    struct State
    {
        DelayLine<LanePair, clipInputDelay> clipInputLine;    // 0.8413 x lo, left in lane 0
        DelayLine<LanePair, upperBandDelay> upperBandLine;    // 0.5 (0.7 A + 0.425 X3 + 0.38 X4)
        StereoLookAheadClipperLines clipperLines;
        double clipLevelInput = 0.0;     // K: 2.492 from the second sample on
        StereoPair excessFeedback;       // D: the input of the next sample is divided by 1 + D
        double overloadPeak = 0.0;       // m
        double overloadFollower = 0.0;   // F
        double lowOverload = 0.0;        // y1
        double highOverload = 0.0;       // y2
        double bassOverload = 0.0;       // B
        LaneCrossoverPair<TransposedSectionLanes> overloadSplit; // 100 Hz, order 4: both bands of both channels
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;

    /** The step itself; step runs it compiled for AVX where the processor has it. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, RandomSource& bandClipperDither, RandomSource& overloadDither) noexcept;

    /** `highsFactor` for the ramped Highs gain h and the codec input. */
    static double highsFactorFor (double rampedHighs, double codec) noexcept;

    State state;

    // Run on across initialise; pairs hold both channels, left in lane 0, and quads two such pairs.
    LaneOnePoleSection clipLevelLowPass;             // 40 Hz
    OnePoleSection clipLevelHighPass;                // 100 Hz
    DirectFormSection clipLevelSmoother;             // 150 Hz
    StereoLookAheadClipperFilters bandClipperFilters;
    QuadOnePoleSection excessSmoothers;              // 5 Hz, then 2 Hz
    OnePoleSection overloadSmoother2Hz;
    QuadOnePoleSection overloadHighPasses;           // 120 Hz for the swing, then 100 Hz before the split
    OnePoleSection overloadSmoother8Hz;
    QuadOnePoleSection bandSwingHighPasses;          // 50 Hz, on the bands below and above 100 Hz
};
} // namespace tessaline
