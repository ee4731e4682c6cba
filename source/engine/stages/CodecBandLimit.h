#pragma once

#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/FoldedGainCascade.h"
#include "engine/blocks/LaneCrossoverSplits.h"
#include "engine/blocks/LaneSections.h"

namespace tessaline
{
/** Band limits and high-frequency emphasis per codec, then the second five-band split. Every filter
    runs in every sample whatever codec is chosen, so a codec change switches between filters that are
    already running. Both channels run side by side in the lanes of one vector. */
struct CodecBandLimit
{
    /** Everything initialise resets: the second five-band split's filter states. */
    struct State
    {
        LaneFiveBandSplit secondSplit;
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;

    /** The step itself; step runs it compiled for AVX where the processor has it. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&) noexcept {}

    /** The codec index from the engine input: limited to [0, 4] and truncated (the limited value
        is never negative, so the conversion truncates it toward zero). */
    static int codecIndexOf (double codec) noexcept { return (int) limitTo (codec, 0.0, 4.0); }

    /** The highest crossover of the split for a codec index. */
    static double highestCrossoverFor (int codecIndex) noexcept;

    /** The split's crossover frequencies for a codec index, lowest first (all of order 4). */
    static std::array<double, 4> splitFrequenciesFor (int codecIndex) noexcept;

    State state;

    /** The second split's designs. Its crossovers are constants but for the highest, which follows
        the codec, so initialise designs both settings once and each sample takes the codec's; the
        filter states run on through a switch. */
    std::array<LaneFiveBandSplit::Design, 2> splitDesigns {}; // highest crossover 10 kHz, 13 kHz

    // Run on across initialise, both channels in the lanes: the three elliptic low-passes and the
    // band-pass and high-pass of the emphasis.
    // The 17.5 and 15 kHz band limits run on the same signal: their first five sections side by
    // side (17.5 kHz in the first pair of lanes), then the sixth of the 15 kHz one on its own, its
    // gain taken in the first five's.
    FoldedGainCascade<LaneQuad, 5> bandLimits;
    UnscaledDirectFormSectionLanes<LanePair> lowPass15kLast;
    FoldedGainCascade<LanePair, 5> lowPass16k; // after the emphasis
    LaneDirectFormBandPass emphasisBandPass;
    LaneOnePoleSection emphasisHighPass;
};
} // namespace tessaline
