#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 18: the mid, presence, high and brilliance look-ahead compressors on the upper bands of
    the second split, and their mix with Presence and Brilliance into enhanceReturn. */
struct PresenceBrilliance
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs) noexcept;
};
} // namespace tessaline
