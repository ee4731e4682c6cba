#pragma once

#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/CrossoverFilter.h"
#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/LaneQuad.h"
#include "engine/blocks/LaneSections.h"
#include "engine/blocks/OnePoleSection.h"
#include "engine/blocks/OrderTwoFourBandSplit.h"

namespace tessaline
{
/** Band level followers that steer the next sample's crossovers, the detail gains, and the
    four-band split Q1 .. Q4 of detailSum (its frequencies from context.feedback.bandGates). */
struct BandAnalysis
{
    static constexpr std::size_t numDetailBands = 5;
    static constexpr double noSplitFrequency = -1.0;

    /** Everything initialise resets: every follower, the detail gains and what goes to the next sample.
        Followers of the same kind run two or four at a time, side by side, in the order named. */
    struct State
    {
        // Bass measurements: the mean and difference followers on A_low and A_high, then LL and LS
        // (yAL, yAH, yL, yS).
        std::array<double, 4> bassMean {};
        std::array<double, 4> bassDifference {};
        double highDifference = 0.0;                    // on |A_high|
        std::array<double, 2> highBassMean {};          // on h = 1.45 x highDifference, LB
        std::array<double, 2> highBassDifference {};    // yH, yB

        // Band measurements steering the two middle split points: band 2 and band 1, then band 4 and
        // band 2 again, slower.
        std::array<double, 4> bandMean {};
        std::array<double, 4> bandDifference {};

        // Detail gains
        std::array<double, numDetailBands> restFollower {};
        std::array<double, numDetailBands> ownFollower {};
        std::array<double, numDetailBands> detailGain {};

        // Bass equaliser and boost
        double equaliserFollower = 0.0; // u
        double bassBoost = 0.0;

        // The equaliser gain in dB as last worked out, and the gain it was worked out from.
        double equaliserGainUsed = 1.0;
        double equaliserGainDb = 0.0;

        // The split frequencies fa, fb, fc last written to the four-band split (none yet).
        std::array<double, 3> splitFrequencies { noSplitFrequency, noSplitFrequency, noSplitFrequency };

        ChainFeedback::FromBandAnalysis next; // for the bass equaliser and split of the next sample
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;

    /** The step itself, its followers four lanes at a time in Quad; step runs it compiled for AVX
        (in LaneQuad) where the processor has it, otherwise in SplitLaneQuad. */
    template <typename Quad = LaneQuad>
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&, ChainFeedback::FromBandAnalysis& handBack) noexcept { handBack = state.next; }


    /** Marks the filter objects released (the model's terminate); nothing is freed. */
    void terminate() noexcept;

    /** The four-band split frequencies fa, fb, fc from last sample's split controls. */
    static double splitFrequencyA (double splitControlA) noexcept;
    static double splitFrequencyB (double splitControlB) noexcept;
    static double splitFrequencyC (double splitControlC) noexcept;

    State state;

    // Set up by initialise. The split's design is the filter object's (its orders are all 2 from the
    // first sample on); the stage runs it with states of its own, which run on through every redesign.
    CrossoverFilter<3> fourBandSplit;
    OrderTwoFourBandSplit fourBandSplitLanes;

    // Runs on across initialise: the measurement filters, two stereo sections side by side, and the
    // control smoothers.
    DirectFormSectionLanes<LaneQuad> subBassAndLowsFirst;   // 90 Hz low-pass, Q 1 | lows 130 Hz high-pass
    DirectFormSectionLanes<LaneQuad> band1AndLowsSecond;    // band 1 55 Hz high-pass | lows 250 Hz low-pass, Q 1
    OnePoleSectionLanes<LaneQuad> subBassAndLowsFirstOrder; // 90 Hz | 250 Hz
    OnePoleSection crossoverASmoother;
    StereoOnePoleSection crossover12Smoother; // controls 1 and 2

private:
    /** Writes new split frequencies (and the orders) to the split and takes its new design. */
    void moveSplit (const std::array<double, 3>& frequencies) noexcept;
};
} // namespace tessaline
