#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 5: the adaptive bass equaliser, crossovers A and B and the first five-band split; also
    the density, detail and lows controls of the sample. */
struct BassEqualiserSplit
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs) noexcept;
};
} // namespace tessaline
