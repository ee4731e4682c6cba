#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** Band levels against the overall level and the gate detector: gate values G1 .. G4, the
    split controls for the next sample and the second band's gain. */
struct BandGates
{
    /** Everything initialise resets. */
    struct State
    {
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromBandGates& handBack) noexcept;

    State state;

    // Runs on across initialise: nothing yet.
};
} // namespace tessaline
