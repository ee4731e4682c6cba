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

    /** Everything initialise resets: every follower, the detail gains and what goes to the next sample. */
    struct State
    {
        // Bass measurements
        double bassLevelMean = 0.0;       // LB
        double highDifference = 0.0;      // on |A_high|
        double highMean = 0.0;            // on h = 1.45 x highDifference
        double lowMean = 0.0;             // A_low
        double upperMean = 0.0;           // A_high
        double lowDifference = 0.0;       // yAL
        double upperDifference = 0.0;     // yAH
        double subBassMean = 0.0;         // LS
        double lowsMean = 0.0;            // LL

        // Band measurements steering the two middle split points
        double band2Mean = 0.0;
        double band1Mean = 0.0;
        double band2Difference = 0.0;
        double band1Difference = 0.0;
        double band4Mean = 0.0;
        double band2UpperMean = 0.0;
        double band2UpperDifference = 0.0;
        double band4Difference = 0.0;

        // Detail gains
        std::array<double, numDetailBands> restFollower {};
        std::array<double, numDetailBands> ownFollower {};
        std::array<double, numDetailBands> detailGain {};

        // Bass equaliser and boost
        double lowsDifference = 0.0;     // yL
        double subBassDifference = 0.0;  // yS
        double equaliserFollower = 0.0;  // u
        double highBassDifference = 0.0; // yH
        double bassDifference = 0.0;     // yB
        double bassBoost = 0.0;

        // The equaliser gain in dB as last worked out, and the gain it was worked out from.
        double equaliserGainUsed = 1.0;
        double equaliserGainDb = 0.0;

        ChainFeedback::FromBandAnalysis next; // for the bass equaliser and split of the next sample
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromBandAnalysis& handBack) noexcept;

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
    OnePoleSection crossover1Smoother;
    OnePoleSection crossover2Smoother;
};
} // namespace tessaline
