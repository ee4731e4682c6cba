#pragma once

#include "engine/ChainSignals.h"

namespace tessaline
{
/** The 95 Hz split of band 1, the sub and bass look-ahead compressors with their shared
    detector values, the return of the upper bands (context.feedback.presenceBrilliance), and
    levellerInput. */
struct LowBandCompressors
{
    /** Everything initialise resets. */
    struct State
    {
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromLowBandCompressors& handBack) noexcept;

    State state;

    // Runs on across initialise: nothing yet.
};
} // namespace tessaline
