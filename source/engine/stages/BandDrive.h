#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 9: Drive and Lows on band 1, the look-ahead bass clipper, the bass-overload follower,
    and P, the clipped band recombined with the delayed upper bands. */
struct BandDrive
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs, const ChainNoise& noise) noexcept;
};
} // namespace tessaline
