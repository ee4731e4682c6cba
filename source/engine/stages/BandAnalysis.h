#pragma once

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"

namespace tessaline
{
/** Stage 6: band level followers that steer the next sample's crossovers, the detail gains, and
    the four-band split Q1 .. Q4 of detailSum. */
struct BandAnalysis
{
    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs) noexcept;
};
} // namespace tessaline
