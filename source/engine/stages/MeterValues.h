#pragma once

#include <array>
#include <cstdint>

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"
#include "engine/blocks/DisplayFifo.h"

namespace tessaline
{
/** The six gain-reduction meters, in publication order. */
enum class Meter : int
{
    low,
    mid,
    pres,
    high,
    lim,
    luGainReduction
};

/** Flag 0: no programme level. Flags 1 .. 4: band 1 .. 4 gated while programme is present. */
using GateFlags = std::array<std::uint8_t, 5>;

/** Stage 20, the last stretch of the chain: gate-modulation flag, band activity, the six meter values
    and their publication queues, the gate-state flags, the level controls' detector updates, and the
    end-of-sample updates (noise draws, delay lines and one-sample memories) the next sample reads. */
struct MeterValues
{
    static constexpr int numMeters = 6;

    void initialise() noexcept;
    void step (ChainSignals& s, const EngineInputs& inputs, const FrameClock& clock, ChainNoise& noise,
               double& bandActivity, GateFlags& gateFlags) noexcept;

    /** Takes the two oldest values of each meter's queue, older first (publication samples only). */
    void takeMeterPairs (std::array<DisplayPair, numMeters>& meterPairs) noexcept;

    std::array<DisplayFifo, numMeters> meterFifos {};
    double meterNormaliser = 0.0;
    double bandCountMemory = 0.0;
};
} // namespace tessaline
