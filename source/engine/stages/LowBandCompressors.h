#pragma once

#include "engine/ChainSignals.h"
#include "engine/blocks/BandCompressorPair.h"
#include "engine/blocks/OnePoleSection.h"
#include "engine/blocks/PeriodRemainder.h"
#include "engine/blocks/LaneCrossoverSplits.h"
#include "engine/blocks/LaneSections.h"

namespace tessaline
{
/** The 95 Hz split of band 1, the sub and bass look-ahead compressors with the detector values all six
    band compressors share (bandReference, spreadReference, the 65 Hz pulse), the return of the upper
    bands (context.feedback.presenceBrilliance), and levellerInput. */
struct LowBandCompressors
{
    static constexpr BandCompressor::Settings lowBandSettings { 1.0, 0.423, 300.0, 0.65, 0.0003, 0.74, true };

    /** Everything initialise resets, apart from the two compressors (reset with it) and the embedded
        objects (set up with it). */
    struct State
    {
        std::array<double, 2> kFollower {};
        double spreadEnvelope = 0.0;
        double heldRatio = 0.0;
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;

    /** The step itself in one quad form: step runs it with LaneQuad compiled for AVX where the
        processor has it, otherwise with SplitLaneQuad. */
    template <typename Quad>
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromLowBandCompressors& handBack) noexcept;

    /** The pulse that paces the releases of all six band compressors. */
    static constexpr double pulseHz = 65.0;

    /** `pulseRamp` for a sample count: 4 times the position within the current 65 Hz period. */
    static double pulseRampAt (std::uint32_t sampleCounter) noexcept;

    State state;
    BandCompressorPair subAndBassCompressors { lowBandSettings, lowBandSettings };

    // Set up by initialise. The split's frequency and order and the equalisers' centres and gains
    // never move, so each runs its one design.
    LaneCrossoverPair<TransposedSectionLanes> lowSplit; // 95 Hz
    std::array<LaneTransposedSection, 2> kWeighting {}; // the loudness-weighting shelf and high-pass
    LaneTransposedSection lowEqualiser;  // 250 Hz
    LaneTransposedSection highEqualiser; // 4500 Hz

    // Run on across initialise.
    DirectFormSectionLanes<LaneQuad> highPasses; // 170 Hz on the band-limited pair, 350 Hz on the programme for the spread
    LaneOnePoleSection spreadRatioSmoothers; // 8 Hz in lane 0, 4 Hz in lane 1
    OnePoleSection sumLevel200Hz;
    OnePoleSection heldMaximum4Hz;

    // The position within the pulse period, kept with the last whole number of periods so that the
    // next sample's position takes no division.
    PeriodRemainder pulsePosition { 1.0 / pulseHz };
};
} // namespace tessaline
