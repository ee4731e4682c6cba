/*
 * Tests for the BandGates stage, run through StageHarness. runSample advances one sample: step,
 * hand the stage's feedback to endOfSample, then nextSample. withBand3Playing warms up a harness
 * with a 1 kHz tone in band index 2 only. The tests copy that warmed harness, set the presence and
 * hold signals and take one step. They check the density factor table, the gate values, the
 * detector floor, equal-level bands, the gain and split values that arrive one sample late, array
 * alignment and release on terminate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "engine/stages/BandGates.h"
#include "engine/stages/StageTestSupport.h"
#include "engine/ToneSupport.h"

namespace tessaline
{
namespace
{
    using test::StageHarness;

    // The order matters: endOfSample stores this sample's feedback, and only the next step reads
    // it, so stepping without it would leave band2Gain and the split controls at their previous
    // values.
    void runSample (StageHarness<BandGates>& h)
    {
        h.step();
        h.endOfSample (h.feedback.bandGates);
        h.nextSample();
    }

    /** A harness whose band 3 carries a 1 kHz tone far above the other (silent) bands. */
    StageHarness<BandGates> withBand3Playing (double gateToZero, double gateReference = 7.943 * 0.00891)
    {
        StageHarness<BandGates> h;
        h.inputs.gateToZero = gateToZero;
        h.signals.gateReference = gateReference;
        h.signals.densityControl = 0.13;
        h.signals.detailRamped = 0.81;
        h.signals.crossoverFrequencyA = 165.0;
        h.signals.crossoverFrequencyB = 825.0;
        // The 48000 samples let the band level followers settle before bandOpen is read. q is
        // cleared on every sample, so bands 0, 1 and 3 stay silent.
        for (int n = 0; n < 48000; ++n)
        {
            const auto x = test::toneSample (1000.0, n, 0.3);
            h.signals.q = {};
            h.signals.q[2] = { x, x };
            runSample (h);
        }
        return h;
    }

    // Exact equality is required. From 0.13 to 0.42 the factor is 1, from 0.45 to 0.49 it is
    // 1.882, and from 0.6 to 0.66 it is 3.16228. At 0.7 and above it drops back to 1.882, so the
    // mapping is not monotonic.
    TEST (BandGates, DensityControlSetsTheDetectorScale)
    {
        struct Case
        {
            double densityControl, factor;
        };
        const Case cases[] = { { 0.13, 1.0 },  { 0.42, 1.0 },     { 0.45, 1.882 }, { 0.49, 1.882 },
                               { 0.6, 3.16228 }, { 0.66, 3.16228 }, { 0.7, 1.882 },  { 2.0, 1.882 } };
        for (const auto& c : cases)
            EXPECT_EQ (BandGates::densityFactor (c.densityControl), c.factor) << c.densityControl;
    }

    TEST (BandGates, GateValuesFromProgrammePresenceAndTheOpenBands)
    {
        // Only band 3 stands above the overall level, in both modes.
        struct Case
        {
            double levelPresent, signalPresent, gateHold;
            std::array<double, 4> gateIntermediate, gateValue;
        };
        // Reading the rows: with no level and no signal every intermediate gate opens, and
        // gateHold decides whether gateValue follows (1 keeps it, 0.4 drops it to 0). With both
        // present, only the band that bandOpen marks passes through.
        const Case cases[] = {
            { 0.0, 0.0, 1.0, { 1, 1, 1, 1 }, { 1, 1, 1, 1 } }, // programme just stopped: all held open
            { 0.0, 0.0, 0.4, { 1, 1, 1, 1 }, { 0, 0, 0, 0 } }, // the hold has run out
            { 1.0, 1.0, 1.0, { 0, 0, 1, 0 }, { 0, 0, 1, 0 } }, // programme: the open band only
            { 1.0, 0.0, 1.0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } }, // level without a steady signal
            { 1.0, 1.0, 0.4, { 0, 0, 1, 0 }, { 0, 0, 1, 0 } },
            { 1.0, 0.0, 0.4, { 0, 0, 0, 0 }, { 0, 0, 1, 0 } },
        };
        // The expected table is the same in both Gate to Zero modes.
        for (const auto gateToZero : { 0.0, 1.0 })
        {
            auto h = withBand3Playing (gateToZero);
            EXPECT_EQ (h.signals.bandOpen, (std::array<double, 4> { 0, 0, 1, 0 })) << "Gate to Zero " << gateToZero;

            for (const auto& c : cases)
            {
                // Each case steps its own copy, so no case sees the gate state left by another,
                // and all of them start from the same warmed-up followers.
                auto probe = h;
                probe.signals.levelPresent = c.levelPresent;
                probe.signals.signalPresent = c.signalPresent;
                probe.signals.gateHold = c.gateHold;
                probe.step();
                EXPECT_EQ (probe.signals.gateIntermediate, c.gateIntermediate)
                    << c.levelPresent << c.signalPresent << c.gateHold << " Gate to Zero " << gateToZero;
                EXPECT_EQ (probe.signals.gateValue, c.gateValue)
                    << c.levelPresent << c.signalPresent << c.gateHold << " Gate to Zero " << gateToZero;
            }
        }
    }

    TEST (BandGates, ABandMeasuredBelowTheDetectorFloorStaysClosed)
    {
        // The Freeze Gate Threshold scales every band level alike, so only the 0.0001 floor of the
        // open thresholds tells a quiet band from a loud one: a tone of 0.3 against a threshold
        // near -60 dB opens its band, against one far above full scale it does not.
        struct Case
        {
            double gateReference;
            double expectedOpen;
        };
        // Scaling the reference by 0.001 or 1 still opens band 3 for a tone of 0.3. Scaling it by
        // 1e4 pushes the threshold far enough up that the band stays closed.
        const Case cases[] = { { 7.943 * 0.001, 1.0 }, { 7.943 * 1.0, 1.0 }, { 7.943 * 1e4, 0.0 } };
        for (const auto gateToZero : { 0.0, 1.0 })
            for (const auto& c : cases)
            {
                auto h = withBand3Playing (gateToZero, c.gateReference);
                h.signals.levelPresent = 1.0;
                h.signals.signalPresent = 1.0;
                h.signals.gateHold = 1.0;
                h.step();
                EXPECT_EQ (h.signals.bandOpen[2], c.expectedOpen) << c.gateReference << " Gate to Zero " << gateToZero;
                EXPECT_EQ (h.signals.gateValue[2], c.expectedOpen) << c.gateReference << " Gate to Zero " << gateToZero;
            }
    }

    // When all four bands carry the same tone, none stands above the rest, yet every gate still
    // ends up open rather than closed.
    TEST (BandGates, AllBandsAtTheSameLevelStayOpen)
    {
        StageHarness<BandGates> h;
        h.signals.gateReference = 7.943 * 0.00891;
        h.signals.levelPresent = 1.0;
        h.signals.signalPresent = 1.0;
        h.signals.gateHold = 1.0;
        h.signals.crossoverFrequencyA = 165.0;
        h.signals.crossoverFrequencyB = 825.0;
        for (int n = 0; n < 48000; ++n)
        {
            const auto x = test::toneSample (1000.0, n, 0.3);
            h.signals.q = { StereoPair { x, x }, StereoPair { x, x }, StereoPair { x, x }, StereoPair { x, x } };
            runSample (h);
        }
        EXPECT_EQ (h.signals.gateValue, (std::array<double, 4> { 1, 1, 1, 1 }));
    }

    TEST (BandGates, SecondBandGainAndSplitControlsGoToTheNextSample)
    {
        StageHarness<BandGates> h;
        h.signals.gateReference = 1.0;
        h.signals.crossoverFrequencyA = 90.0;
        h.signals.crossoverFrequencyB = 600.0;
        h.step();
        // band2Gain is read from the stored feedback, so the first step after initialise still
        // sees 0.
        EXPECT_EQ (h.signals.band2Gain, 0.0); // nothing stored yet after initialise
        h.endOfSample (h.feedback.bandGates);
        h.nextSample();
        h.step();
        // 6 / (0.01 × 510) = 6 / 5.1 ≈ 1.18, worked out from the frequencies stored by the
        // endOfSample before this step.
        EXPECT_EQ (h.signals.band2Gain, 6.0 / (0.01 * (600.0 - 90.0)));

        // These new frequencies reach band2Gain only after the next endOfSample: 6 / (0.01 × 660)
        // ≈ 0.91, which is raised to the floor of 1.
        h.signals.crossoverFrequencyA = 165.0;
        h.signals.crossoverFrequencyB = 825.0;
        h.endOfSample (h.feedback.bandGates);
        h.nextSample();
        h.step();
        EXPECT_EQ (h.signals.band2Gain, 1.0); // 6 / 6.6 is raised to 1

        // A louder lower band raises the split between them.
        StageHarness<BandGates> split;
        split.signals.gateReference = 1.0;
        // A 100 Hz tone in band index 0 alone moves splitControlA above 0.05, while splitControlB
        // and splitControlC stay at exactly 0.
        for (int n = 0; n < 48000; ++n)
        {
            const auto x = test::toneSample (100.0, n, 0.5);
            split.signals.q = {};
            split.signals.q[0] = { x, x };
            runSample (split);
        }
        EXPECT_GT (split.feedback.bandGates.splitControlA, 0.05);
        EXPECT_EQ (split.feedback.bandGates.splitControlB, 0.0);
        EXPECT_EQ (split.feedback.bandGates.splitControlC, 0.0);
    }
    // The step reads and writes these four lanes at a time as aligned arrays.
    TEST (BandGates, FollowerArraysAreAlignedForTheLaneReads)
    {
        const auto gates = std::make_unique<BandGates>();
        for (const double* array : { gates->state.levelMean.data(), gates->state.levelDifference.data() })
            EXPECT_EQ (reinterpret_cast<std::uintptr_t> (array) % laneQuadAlignment, 0u);
    }

    TEST (BandGates, TerminateReleasesTheWeightingFilter)
    {
        StageHarness<BandGates> h;
        // terminate is called straight after construction, without any step, and the weighting
        // filter must still report that it has been released.
        h.stage.terminate();
        EXPECT_TRUE (h.stage.band3Weighting.isReleased());
    }
} // namespace
} // namespace tessaline
