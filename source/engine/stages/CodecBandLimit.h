#pragma once

#include "engine/ChainSignals.h"
#include "engine/blocks/CrossoverFilter.h"
#include "engine/blocks/DirectFormBandPass.h"
#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/OnePoleSection.h"

namespace tessaline
{
/** Band limits and high-frequency emphasis per codec, then the second five-band split. Every filter
    runs in every sample whatever codec is chosen, so a codec change switches between filters that are
    already running. */
struct CodecBandLimit
{
    /** Everything initialise resets: nothing but the split, which initialise sets up. */
    struct State
    {
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context) noexcept;

    /** The codec index from the engine input: limited to [0, 4] and truncated. */
    static int codecIndexOf (double codec) noexcept;

    /** The highest crossover of the split for a codec index. */
    static double highestCrossoverFor (int codecIndex) noexcept;

    State state;

    /** The second five-band split, set up by initialise and written every sample. */
    CrossoverFilter<4> secondSplitFilter;

    // Run on across initialise: the three elliptic low-passes (both channels together) and, per
    // channel, the band-pass and the high-pass of the emphasis.
    StereoDirectFormCascade<5> lowPass17k5; // the 17.5 kHz band limit
    StereoDirectFormCascade<6> lowPass15k;  // the 15 kHz band limit
    StereoDirectFormCascade<5> lowPass16k;  // after the emphasis
    struct ChannelFilters
    {
        DirectFormBandPass emphasisBandPass;
        OnePoleSection emphasisHighPass;
    };
    std::array<ChannelFilters, 2> channelFilters {};
};
} // namespace tessaline
