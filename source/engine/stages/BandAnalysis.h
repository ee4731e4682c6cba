#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** Band level followers that steer the next sample's crossovers, the detail gains, and the
    four-band split Q1 .. Q4 of detailSum (its frequencies from context.feedback.bandGates). */
struct BandAnalysis
{
    /** Everything initialise resets. */
    struct State
    {
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromBandAnalysis& handBack) noexcept;

    State state;

    // Runs on across initialise: nothing yet.
};
} // namespace tessaline
