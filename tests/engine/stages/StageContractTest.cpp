// The contract every stage follows, shown on the stages as they stand: each one driven alone
// through the harness, writing only its own signals, drawing only its own noise.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/stages/BandDrive.h"
#include "engine/stages/BassEqualiserSplit.h"
#include "engine/stages/InputConditioning.h"
#include "engine/stages/LoudnessLeveller.h"
#include "engine/stages/LowBandCompressor.h"
#include "engine/stages/LowFrequencyClippers.h"
#include "engine/stages/MeterValues.h"
#include "engine/stages/PeakLimiter.h"
#include "engine/stages/StageTestSupport.h"

namespace tessaline
{
namespace
{
    using test::StageHarness;

    constexpr std::uint32_t seededNoiseState = 470211272;

    /** The state a seeded source reaches after `draws` more draws. */
    std::uint32_t stateAfter (int draws)
    {
        // The loop works on a local copy, so the constant stays the seed; with draws of 0 or less
        // the loop does not run and the seed itself comes back.
        auto state = seededNoiseState;
        for (int n = 0; n < draws; ++n)
            nextUniform (state);
        return state;
    }

    // Each case runs as a full sample and compares exactly, so the stage must form lowsRamped as
    // this one product with no other rounding; the ramp-0 case must give zero whatever the gain.
    TEST (StageContract, LowsRampedIsTheStartupRampTimesLows)
    {
        StageHarness<BassEqualiserSplit> h;
        struct Case
        {
            double startupRamp, lowsGain;
        };
        // One harness serves every case, so each case also shows that lowsRamped does not carry
        // over from the previous sample.
        const Case cases[] = { { 0.0, 1.0 }, { 0.25, 2.0 }, { 1.0, 0.5 }, { 0.999, 1.41254 } };

        for (const auto& c : cases)
        {
            h.signals.startupRamp = c.startupRamp;
            h.inputs.lowsGain = c.lowsGain;
            h.runSample();
            EXPECT_EQ (h.signals.lowsRamped, c.startupRamp * c.lowsGain);
        }
    }

    TEST (StageContract, EachNoiseSourceIsDrawnByItsOwnerOnlyAtTheEndOfTheSample)
    {
        // The input noise: read through the context in step, drawn in endOfSample.
        StageHarness<InputConditioning> h;
        // Taken before step, so an unchanged value afterwards shows that step only reads the input
        // noise and leaves the draw to endOfSample.
        const auto firstValue = h.noise.inputNoise.value;
        h.step();
        EXPECT_EQ (h.noise.inputNoise.value, firstValue);
        h.endOfSample (h.noise.inputNoise);
        // One draw moves the state exactly one step from the seed; the two other sources still at
        // the seed show that only the owner's source advanced.
        EXPECT_EQ (h.noise.inputNoise.state, stateAfter (1));
        EXPECT_EQ (h.noise.bandClipperDither.state, seededNoiseState);
        EXPECT_EQ (h.noise.levellerDither.state, seededNoiseState);

        // A fresh harness starts every source at the seed again; this stage owns two sources and
        // draws each once.
        StageHarness<BandDrive> drive;
        drive.step();
        drive.endOfSample (drive.noise.bandClipperDither, drive.noise.overloadDither);
        EXPECT_EQ (drive.noise.bandClipperDither.state, stateAfter (1));
        EXPECT_EQ (drive.noise.overloadDither.state, stateAfter (1));
        EXPECT_EQ (drive.noise.inputNoise.state, seededNoiseState);

        StageHarness<LoudnessLeveller> leveller;
        leveller.endOfSample (leveller.noise.levellerDither);
        StageHarness<LowBandCompressor> bass;
        bass.endOfSample (bass.noise.bassDither);
        StageHarness<LowFrequencyClippers> clippers;
        clippers.endOfSample (clippers.noise.clipperDither);
        EXPECT_EQ (leveller.noise.levellerDither.state, stateAfter (1));
        EXPECT_EQ (bass.noise.bassDither.state, stateAfter (1));
        EXPECT_EQ (clippers.noise.clipperDither.state, stateAfter (1));
        // The clippers' harness also carries bassDither, which the low band compressor draws, so
        // it must stay at the seed here.
        EXPECT_EQ (clippers.noise.bassDither.state, seededNoiseState);
    }

    TEST (StageContract, TheDrivenBandIsItsOwnSignalAndTheSplitStaysAsItWas)
    {
        StageHarness<BandDrive> h;
        h.signals.q = { StereoPair { 0.5, -0.5 }, StereoPair { 0.25, 0.0 }, StereoPair { 0.0, 0.125 }, StereoPair { -1.0, 1.0 } };
        // Copied before step so that the loop at the end can show the stage left the split
        // untouched.
        const auto split = h.signals.q;

        h.signals.startupRamp = 1.0;
        h.signals.lowsRamped = 1.0;
        h.signals.densityControl = 0.15; // no density drive
        h.inputs.driveGain = 0.5;

        h.step();
        // Works out to about 1.5811, so drivenQ1 should be about {0.7906, -0.7906} from the first
        // split band {0.5, -0.5}; EXPECT_EQ needs the stage to build the gain as this same
        // product, bit for bit.
        const auto band1Drive = 0.562341 * (5.62341 * 0.5);
        EXPECT_EQ (h.signals.drivenQ1.left, 0.5 * band1Drive);
        EXPECT_EQ (h.signals.drivenQ1.right, -0.5 * band1Drive);
        // P carries the band only after the clipper's look-ahead: now at most the dither's trace.
        EXPECT_LT (std::abs (h.signals.p.left), 1e-6);
        EXPECT_LT (std::abs (h.signals.p.right), 1e-6);
        for (std::size_t band = 0; band < split.size(); ++band)
        {
            EXPECT_EQ (h.signals.q[band].left, split[band].left);
            EXPECT_EQ (h.signals.q[band].right, split[band].right);
        }
    }

    TEST (StageContract, TheMeterStageKeepsItsQueuesAndFlagsForTheModelToTake)
    {
        StageHarness<MeterValues> h;
        // Filled with -1 so that zeros read back prove takeMeterPairs wrote every entry.
        std::array<DisplayPair, MeterValues::numMeters> pairs {};
        for (auto& pair : pairs)
            pair = { -1.0, -1.0 };

        // The meter stage's step takes the level controls as its extra argument, which the harness
        // passes through to runStage.
        h.step (h.levelControls);
        h.endOfSample();
        h.stage.takeMeterPairs (pairs);
        for (const auto& pair : pairs)
        {
            EXPECT_EQ (pair.older, 0.0);
            EXPECT_EQ (pair.newer, 0.0);
        }

        // Sets the state directly, then shows that initialise clears the band activity to 0 and
        // the gate flags to their default.
        h.stage.state.bandActivity = 0.5;
        h.stage.state.gateFlags = { 1, 0, 0, 1, 0 };
        h.stage.initialise();
        EXPECT_EQ (h.stage.bandActivity(), 0.0);
        EXPECT_EQ (h.stage.gateFlags(), GateFlags {});
    }
} // namespace
} // namespace tessaline
