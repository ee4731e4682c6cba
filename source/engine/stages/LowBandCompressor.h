#pragma once

#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/OnePoleSection.h"
#include "engine/blocks/LaneCrossoverSplits.h"
#include "engine/blocks/LaneSections.h"

namespace tessaline
{
/** The 100 Hz low-band divisor under Tessaline Bass. Owns the bass dither.

    The pair is split at 100 Hz; the low band is divided by a slowly moving divisor that grows while
    the low band is louder than the band above it. The split and the analysis run in both switch
    positions, so the divisor is up to date when the switch is turned on. */
struct LowBandCompressor
{
    /** Everything initialise resets. */
    struct State
    {
        LaneCrossoverPair<FirstOrderSectionLanes> crossover; // 100 Hz, order 2: first-order sections
        double lowDivisor = 0.0;
        double slowLowLevel = 0.0;
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;

    /** The step itself; step runs it compiled for AVX where the processor has it. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&, RandomSource& bassDither) noexcept { bassDither.draw(); }

    State state;

    /** This sample's target t of the divisor, kept for inspection; nothing reads it back. */
    double divisorTarget = 0.0;

    // Runs on across initialise: the level analysis filters.
    LaneDirectFormSection lowBandHighPass45Hz;
    QuadOnePoleSection levelSmoothers; // the low level 0.33 Hz, the high level 0.33 and 2 Hz, the low peak 2.5 Hz
    OnePoleSection slowLevelInputSmoother; // 2 Hz
};
} // namespace tessaline
