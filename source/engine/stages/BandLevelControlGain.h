#pragma once

#include "engine/ChainSignals.h"
#include "engine/stages/BandLevelControls.h"

namespace tessaline
{
/** The gain step of the four per-band level controls, turning gate values and detector
    state into the gain reductions GR. */
struct BandLevelControlGain
{
    /** Nothing of its own: the controls keep their state and are reset with the model. */
    struct State
    {
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context, BandLevelControls& levelControls) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&) noexcept {}

    State state;
};
} // namespace tessaline
