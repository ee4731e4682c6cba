#pragma once

#include <array>
#include <cstdint>

#include "engine/ChainSignals.h"
#include "engine/blocks/DisplayFifo.h"
#include "engine/stages/BandLevelControls.h"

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

/** The last stretch of the chain: gate-modulation flag, band activity, the six meter values and their
    publication queues, the gate-state flags and the level controls' detector updates. The model takes
    the meter pairs, the gate flags and the band activity factor from here after the step. */
struct MeterValues
{
    static constexpr int numMeters = 6;

    /** Everything initialise resets; the queues are then primed with their two zeros. */
    struct State
    {
        std::array<DisplayFifo, numMeters> meterFifos {};
        double meterNormaliser = 0.0;
        double bandActivity = 0.0;
        double bandCountMemory = 0.0;
        GateFlags gateFlags {};
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context, BandLevelControls& levelControls) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context) noexcept;

    /** Takes the two oldest values of each meter's queue, older first (publication samples only). */
    void takeMeterPairs (std::array<DisplayPair, numMeters>& meterPairs) noexcept;

    const GateFlags& gateFlags() const noexcept { return state.gateFlags; }
    double bandActivity() const noexcept { return state.bandActivity; }

    State state;

    // Runs on across initialise: nothing yet.
};
} // namespace tessaline
