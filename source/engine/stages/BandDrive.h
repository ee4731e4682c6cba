#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** Drive and Lows on band 1, the look-ahead bass clipper, the bass-overload follower, and P,
    the clipped band recombined with the delayed upper bands. Owns the band clipper's two noise
    sources. */
struct BandDrive
{
    /** Everything initialise resets. */
    struct State
    {
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, RandomSource& bandClipperDither, RandomSource& overloadDither) noexcept;

    State state;

    // Runs on across initialise: nothing yet.
};
} // namespace tessaline
