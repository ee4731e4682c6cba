#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 11: the 95 Hz split of band 1, the sub and bass look-ahead compressors with their shared
    detector values, the return of the upper bands, and levellerInput. */
struct LowBandCompressors
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs, const FrameClock& clock) noexcept;
};
} // namespace tessaline
