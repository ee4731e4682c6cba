#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 7: band levels against the overall level and the gate detector: gate values G1 .. G4,
    the split controls and the second band's gain. */
struct BandGates
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs) noexcept;
};
} // namespace tessaline
