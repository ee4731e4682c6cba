#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 2: the 25 Hz high-pass, Mono Bass (side high-passed at 100 Hz) and the Tessaline Bass
    side all-pass pair. */
struct MonoBass
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs) noexcept;
};
} // namespace tessaline
