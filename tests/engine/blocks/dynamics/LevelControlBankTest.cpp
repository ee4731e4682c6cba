/*
 * Checks that one LevelControlBank, which keeps four bands side by side in arrays indexed
 * [channel][band] or [band], reproduces four separate BandLevelControl objects fed the same
 * inputs. Drive steps both each sample. It runs the gain step first and compares its results per
 * band and channel, then runs the detector update, whose inputs include each band's gain from that
 * gain step. Every 997 samples it compares the whole state field by field. The test repeats the
 * drive under the baseline form and the wide form, and watches the bank's boost trackers and hang
 * counters for subnormal values and for decays that reach exactly zero.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "engine/FormAgreement.h"
#include "engine/blocks/dynamics/BandLevelControl.h"
#include "engine/blocks/lanes/InstructionSet.h"
#include "engine/blocks/dynamics/LevelControlBank.h"

namespace tessaline
{
namespace
{
    /** Four plain controls and the bank, driven alike: loud bands and silence (long enough for the
        trackers to decay to rest), gates opening and closing, "Gate to Zero" switched,
        density and the hold-count rate moving. The bank's results must agree with the plain
        controls' as the agreement asks. */
    class Drive
    {
    public:
        // The agreement comes from the form in scope and decides how closely every bank value must
        // match its plain value.
        explicit Drive (test::Agreement a) : agreement (a) {}

        // n keeps counting across calls; the loop ends at the first sample whose step reports a
        // failure, so a broken state does not pile up thousands of further failures.
        void run (int samples)
        {
            for (int i = 0; i < samples; ++i, ++n)
                if (! step())
                    return;
        }

        // The plain controls hold per-channel values as [c] and shared ones as scalars; the bank
        // holds them as [c][b] and [b]. The k in a failure message is the position in the lists
        // below.
        void expectStatesAgree() const
        {
            const auto& s = bank.state;
            for (std::size_t b = 0; b < 4; ++b)
            {
                const auto& p = plain[b].state;
                for (std::size_t c = 0; c < 2; ++c)
                {
                    // crossRefMemory and flagThreshold are indexed by channel only in the bank, so
                    // one bank value is checked against all four plain controls; aboveFlag is a
                    // bool in the plain control and is compared as 1.0 or 0.0.
                    const std::pair<double, double> lanes[] = {
                        { p.posFollower[c], s.posFollower[c][b] },         { p.negFollower[c], s.negFollower[c][b] },
                        { p.excessTracker[c], s.excessTracker[c][b] },     { p.holdTracker[c], s.holdTracker[c][b] },
                        { p.boostTracker[c], s.boostTracker[c][b] },       { p.floorTracker[c], s.floorTracker[c][b] },
                        { p.reductionMemory[c], s.reductionMemory[c][b] }, { p.lastReduction[c], s.lastReduction[c][b] },
                        { p.crossRefMemory[c], s.crossRefMemory[c] },      { p.flagThreshold[c], s.flagThreshold[c] },
                        { p.aboveFlag[c] ? 1.0 : 0.0, s.aboveFlag[c][b] },
                    };
                    for (std::size_t k = 0; k < std::size (lanes); ++k)
                        ASSERT_TRUE (test::agree (lanes[k].second, lanes[k].first, agreement)) << "sample " << n << " band " << b << " channel " << c << " value " << k;
                }
                const std::pair<double, double> common[] = {
                    { p.gateFollowerMemory, s.gateFollowerMemory[b] }, { p.peakMemory, s.peakMemory[b] },
                    { p.peakFastMemory, s.peakFastMemory[b] },         { p.peakSlowMemory, s.peakSlowMemory[b] },
                    { p.hangCounter, s.hangCounter[b] },               { p.reductionInput, s.reductionInput[b] },
                    { p.driveScale, s.driveScale[b] },
                };
                for (std::size_t k = 0; k < std::size (common); ++k)
                    ASSERT_TRUE (test::agree (common[k].second, common[k].first, agreement)) << "sample " << n << " band " << b << " value " << k;
            }
        }

        // Counts samples on which any watched bank value was subnormal.
        int subnormalSamples = 0;
        int settledDecays = 0; // boost trackers and hang counters that came to rest at exactly 0

    private:
        // Returns false on a gain reduction mismatch or a failed state check, which stops run.
        bool step()
        {
            // Example: n from 48000 to 71999 gives (n / 24000) % 3 == 2, a silent stretch.
            const auto loud = (n / 24000) % 3 != 2; // 0.5 s on, 0.5 s on, 0.5 s silent
            // Gate to Zero is on for the first 60000 samples, off for the next 60000, and so on.
            const auto gateToZero = (n / 60000) % 2 == 0 ? 1.0 : 0.0;
            // Density swings between -0.17 and 0.43.
            const auto density = 0.13 + 0.3 * std::sin (n * 1e-4);
            LevelControlBank::BandValues bandGate {};
            // Band b switches its gate between 1.0 and 0.2 every 3000 + 1700 b samples: band 0
            // every 3000, band 3 every 8100, so the bands change at different times.
            for (std::size_t b = 0; b < 4; ++b)
                bandGate[b] = ((n / (3000 + 1700 * (int) b)) % 2 == 0) ? 1.0 : 0.2;

            LevelControlBank::GainStepOutput out;
            // The bank takes a rate per band; each plain control gets the same 0.5 as a scalar.
            const LevelControlBank::BandValues rates { 0.5, 0.5, 0.5, 0.5 };
            // The Quad type of the form in scope picks the lane type the bank computes with.
            test::inRunningForm ([&] (auto form)
            {
                bank.gainStep<typename decltype (form)::Quad> (rates, gateToZero, bandGate, density, out);
            });

            LevelControlBank::DetectorInputs in;
            in.levelReference = { 0.35, 0.35 };
            // Each channel draws its own random reference in [0.02, 0.22); the value is stored
            // once in in, so bank and plain controls see the same draw.
            in.crossBandReference = { 0.02 + 0.2 * uniform (random), 0.02 + 0.2 * uniform (random) };
            in.bandRate = { 0.1, 0.35, 0.45, 0.56 };
            in.bandHoldRate = { 0.00018, 0.0002, 0.0001, 0.00014 };
            in.bandWeight = { 0.12, 0.09, 0.05, 0.07 };
            in.levelWeight = { 0.89, 1.0, 1.25, 0.82 };
            // The hold-count rate alternates between 0.4 and 0.0015 every 40000 samples.
            in.holdCountRate = (n / 40000) % 2 == 0 ? 0.4 : 0.0015;
            // Gate modulation is a square wave with a period of 738 samples.
            in.gateModulation = n % 738 < 369 ? 1.0 : 0.0;
            in.floorDb = gateToZero > 0.5 ? 0.0 : -20.0;
            in.gateToZero = gateToZero;
            in.density = density;
            in.bandGate = bandGate;

            // Each band's gain step results are checked before that band's new inputs are written.
            for (std::size_t b = 0; b < 4; ++b)
            {
                const auto expected = plain[b].gainStep (0.5, gateToZero, bandGate[b], density);
                for (std::size_t c = 0; c < 2; ++c)
                {
                    const auto gainReductionAgrees = test::agree (out.gainReduction[c][b], expected.gainReduction[c], agreement);
                    EXPECT_TRUE (gainReductionAgrees) << "sample " << n << " band " << b;
                    EXPECT_TRUE (test::agree (out.activity[c][b], expected.activity[c], agreement)) << "sample " << n << " band " << b;
                    // Only a gain reduction mismatch stops the drive; an activity mismatch is
                    // reported and the run goes on.
                    if (! gainReductionAgrees)
                        return false;

                    // Example: band 3 while loud gets 1.5 x 4 = 6.0 in channel 0 and 3.6 in
                    // channel 1.
                    const auto amplitude = loud ? 1.5 * (1.0 + (double) b) * (c == 0 ? 1.0 : 0.6) : 0.0;
                    // The noise is added only while loud, so silent stretches are exact zeros and
                    // the trackers can decay to rest.
                    in.band[c][b] = amplitude * std::sin (0.003 * (double) (b + 1) * n + (double) c) + (loud ? 0.05 * (uniform (random) - 0.5) : 0.0);
                }
                in.holdValue[b] = (n / (5000 + 900 * (int) b)) % 3 == 0 ? 0.0 : 1.0;
                // The gain left after the smaller of the two channels' reductions, floored at 0.
                // Example: reductions 0.3 and 0.5 give 0.7; a reduction above 1 gives 0.
                in.ownGain[b] = std::max (0.0, 1.0 - std::min (out.gainReduction[0][b], out.gainReduction[1][b]));
            }

            // Each plain control gets its band's slice of the same inputs, field by field.
            for (std::size_t b = 0; b < 4; ++b)
            {
                BandLevelControl::DetectorInputs one;
                one.band = { in.band[0][b], in.band[1][b] };
                one.levelReference = in.levelReference;
                one.bandRate = in.bandRate[b];
                one.bandHoldRate = in.bandHoldRate[b];
                one.holdCountRate = in.holdCountRate;
                one.holdValue = in.holdValue[b];
                one.crossBandReference = in.crossBandReference;
                one.bandWeight = in.bandWeight[b];
                one.gateModulation = in.gateModulation;
                one.floorDb = in.floorDb;
                one.gateToZero = in.gateToZero;
                one.levelWeight = in.levelWeight[b];
                one.ownGain = in.ownGain[b];
                one.bandGate = in.bandGate[b];
                one.density = in.density;
                plain[b].detectorUpdate (one);
            }
            test::inRunningForm ([&] (auto form) { bank.detectorUpdate<typename decltype (form)::Quad> (in); });

            bool subnormal = false;
            // Flags a subnormal value, counts a change from nonzero to exactly 0, and keeps the
            // value for the next sample.
            const auto watch = [&] (double x, double& before)
            {
                subnormal = subnormal || std::fpclassify (x) == FP_SUBNORMAL;
                settledDecays += before != 0.0 && x == 0.0 ? 1 : 0;
                before = x;
            };
            // Slots 0 to 3 hold channel 0 boost trackers, 4 to 7 channel 1, 8 to 11 the hang
            // counters.
            for (std::size_t b = 0; b < 4; ++b)
            {
                watch (bank.state.boostTracker[0][b], watched[b]);
                watch (bank.state.boostTracker[1][b], watched[4 + b]);
                watch (bank.state.hangCounter[b], watched[8 + b]);
            }
            subnormalSamples += subnormal ? 1 : 0;

            // The full state is checked at n = 0 and every 997 samples after that. A failed ASSERT
            // returns only from expectStatesAgree, so HasFailure is how the drive learns of it.
            if (n % 997 == 0)
            {
                expectStatesAgree();
                return ! ::testing::Test::HasFailure();
            }
            return true;
        }

        test::Agreement agreement;
        std::array<BandLevelControl, 4> plain {};
        LevelControlBank bank;
        // Starts at zero, so the first sample cannot count as a decay to rest.
        std::array<double, 12> watched {};
        // A fixed seed makes every run draw the same sequence.
        std::mt19937 random { 7 };
        std::uniform_real_distribution<double> uniform { 0.0, 1.0 };
        // The sample index that the input patterns and failure messages use.
        int n = 0;
    };

    TEST (LevelControlBank, AgreesWithFourPlainControls)
    {
        // The baseline form, bit for bit: it does the plain controls' arithmetic. Then the wide form
        // where the processor has it, which fuses products into sums: within the forms' tolerance.
        for (const auto wide : { false, true })
        {
            // The form stays in effect while form is in scope, so the whole drive runs in it.
            const test::FormForScope form { wide };
            Drive drive { form.agreement() };
            drive.run (240000);
            // A last full comparison, since the run does not end on a multiple of 997.
            drive.expectStatesAgree();
            EXPECT_EQ (drive.subnormalSamples, 0) << "a decay settled among the subnormal values";
            EXPECT_GT (drive.settledDecays, 20) << "the decays to rest were not reached";
        }
    }
} // namespace
} // namespace tessaline
