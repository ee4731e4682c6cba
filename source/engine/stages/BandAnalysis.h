#pragma once

#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/CrossoverFilter.h"
#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/OnePoleSection.h"

namespace tessaline
{
/** Band level followers that steer the next sample's crossovers, the detail gains, and the
    four-band split Q1 .. Q4 of detailSum (its frequencies from context.feedback.bandGates). */
struct BandAnalysis
{
    static constexpr std::size_t numDetailBands = 5;

    /** Everything initialise resets: every follower, the detail gains and what goes to the next sample.
        Followers of the same kind run two at a time, side by side: [0] and [1] are as named. */
    struct State
    {
        // Bass measurements
        std::array<double, 2> lowUpperMean {};          // on A_low and A_high
        std::array<double, 2> lowUpperDifference {};    // yAL, yAH
        std::array<double, 2> lowsSubBassMean {};       // LL, LS
        std::array<double, 2> lowsSubBassDifference {}; // yL, yS
        double highDifference = 0.0;                    // on |A_high|
        std::array<double, 2> highBassMean {};          // on h = 1.45 x highDifference, LB
        std::array<double, 2> highBassDifference {};    // yH, yB

        // Band measurements steering the two middle split points
        std::array<double, 2> band2Band1Mean {};
        std::array<double, 2> band2Band1Difference {};
        std::array<double, 2> band4Band2UpperMean {};
        std::array<double, 2> band4Band2UpperDifference {};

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

        ChainFeedback::FromBandAnalysis next; // for the bass equaliser and split of the next sample
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromBandAnalysis& handBack) noexcept;

    /** Steps in the form compiled for AVX where the processor has it (both forms give the same bits);
        false keeps to the plain form. */
    void useAvxForm (bool use) noexcept { avxForm = use && fourLanesAvailable(); }

    /** Marks the filter objects released (the model's terminate); nothing is freed. */
    void terminate() noexcept;

    /** The four-band split frequencies fa, fb, fc from last sample's split controls. */
    static double splitFrequencyA (double splitControlA) noexcept;
    static double splitFrequencyB (double splitControlB) noexcept;
    static double splitFrequencyC (double splitControlC) noexcept;

    State state;

    // Set up by initialise; its filter states run on through every redesign.
    CrossoverFilter<3> fourBandSplit;

    // Runs on across initialise: the measurement filters and the control smoothers.
    StereoDirectFormSection subBassLowPass;     // 90 Hz, Q 1
    StereoOnePoleSection subBassFirstOrder;     // 90 Hz
    StereoDirectFormSection lowsHighPass;       // 130 Hz
    StereoDirectFormSection lowsLowPass;        // 250 Hz, Q 1
    StereoOnePoleSection lowsFirstOrder;        // 250 Hz
    StereoDirectFormSection band1HighPass;      // 55 Hz
    OnePoleSection crossoverASmoother;
    StereoOnePoleSection crossover12Smoother; // controls 1 and 2

private:
    // The step's work, compiled twice: plain, and once more for AVX (three-operand arithmetic, every
    // call inlined), the same operations in the same order either way.
    void run (ChainSignals& s, const StageContext& context) noexcept;
#if TESSALINE_FOUR_LANES
    __attribute__ ((target ("avx"), flatten)) void stepWithAvx (ChainSignals& s, const StageContext& context) noexcept;
#endif

    bool avxForm = fourLanesAvailable();
};
} // namespace tessaline
