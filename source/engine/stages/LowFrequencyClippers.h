#pragma once

#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/DelayLine.h"
#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/LookAheadClipperPair.h"
#include "engine/blocks/OnePoleSection.h"
#include "engine/blocks/LaneSections.h"

namespace tessaline
{
/** The second two-stage look-ahead low-frequency clipper, giving limiterInput. Owns the
    clipper dither.

    Its clip level follows the LUFS Target (a louder target leaves more room) and, under Tessaline
    Bass, the 85 Hz peak of the programme. The audio is delayed 157 samples before the clipper so
    that the level reacts ahead of it; the clipper adds its own 169. */
struct LowFrequencyClippers
{
    static constexpr std::size_t clipInputDelayLength = 157;
    static constexpr std::size_t totalDelay
        = clipInputDelayLength + lookAheadClipperStageOneDelay + lookAheadClipperStageTwoDelay; // 326

    /** Everything initialise resets. */
    struct State
    {
        DelayLine<LanePair, clipInputDelayLength> clipInputDelay; // left in lane 0
        StereoLookAheadClipperLines clipperLines;
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;

    /** The step itself; step runs it compiled for AVX where the processor has it. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&, RandomSource& clipperDither) noexcept { clipperDither.draw(); }

    State state;

    /** This sample's clip level c, kept for inspection; nothing reads it back. */
    double clipLevel = 0.0;

    // Runs on across initialise: the clipper's excess low-passes and the clip-level filters.
    StereoLookAheadClipperFilters clipperFilters;
    OnePoleSection slowLevelSmoother; // 1 Hz
    LaneDirectFormSection lowPeakLowPass; // 85 Hz
    LaneOnePoleSection lowPeakHighPasses; // 85 Hz in lane 0, 60 Hz in lane 1, both on the low peak
    DirectFormSection clipLevelLowPass150Hz;
    DirectFormSection clipLevelLowPass500Hz;
};
} // namespace tessaline
