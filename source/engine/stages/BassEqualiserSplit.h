#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** The adaptive bass equaliser, crossovers A and B and the first five-band split; also
    the density, detail and lows controls of the sample. Steered by last sample's band analysis
    (context.feedback.bandAnalysis). */
struct BassEqualiserSplit
{
    /** Everything initialise resets. */
    struct State
    {
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context) noexcept;

    State state;

    // Runs on across initialise: nothing yet.
};
} // namespace tessaline
