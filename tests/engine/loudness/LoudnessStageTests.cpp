#include "engine/loudness/LoudnessStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tessaline
{
namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
    constexpr int rate = 48000;
    constexpr int hop = 4800;
    constexpr int firstMomentarySample = 4 * hop - 1;   // completes the first 400 ms window
    constexpr int firstShortTermSample = 30 * hop - 1;  // completes the first 3 s window
    constexpr int restartSamples = 11054;               // the restart envelope stays above 0.1 this long

    double gainForDb (double db) { return std::pow (10.0, db / 20.0); }

    // A 1 kHz sine repeats every 48 samples. On both channels, at this peak level, the meter input
    // (0.00 to 0.05 dB above the output, as the start-up factor dithers) measures -16.0 LUFS.
    struct SteadySine
    {
        SteadySine()
        {
            for (int i = 0; i < (int) period.size(); ++i)
                period[(size_t) i] = gainForDb (-16.025) * std::sin (2.0 * pi * 1000.0 * i / rate);
        }

        StereoPair operator() (long n) const
        {
            const auto x = period[(size_t) (n % (long) period.size())];
            return { x, x };
        }

        std::array<double, 48> period {};
    };

    // A 997 Hz sine whose amplitude grows all the time, so that every 100 ms reading differs.
    StereoPair risingSine (long n)
    {
        const auto t = (double) n / rate;
        const auto x = 0.05 * (1.0 + 2.0 * t) * std::sin (2.0 * pi * 997.0 * t);
        return { x, 0.5 * x };
    }

    // Runs the stage as the model does: measure every sample, publish on even samples.
    class LoudnessStageTest : public ::testing::Test
    {
    protected:
        LoudnessStageTest()
        {
            stage.initialise();
            inputs.truePeakGain = gainForDb (-1.0);
        }

        template <typename Signal>
        void run (long numSamples, Signal&& signal)
        {
            for (long i = 0; i < numSamples; ++i)
                runSample (signal (sample - sinceInitialise));
        }

        void runSample (StereoPair output)
        {
            stage.step (output, inputs);
            if (sample % 2 == 0)
                stage.takeDisplayPairs (momentary, shortTerm);
            ++sample;
        }

        void reinitialise()
        {
            stage.initialise();
            sinceInitialise = sample;
        }

        double integrated() const { return stage.integratedDisplayValue(); }

        LoudnessStage stage;
        EngineInputs inputs;
        long sample = 0;          // counted from construction; even samples publish
        long sinceInitialise = 0; // sample at which the signal restarts
        DisplayPair momentary { std::nan (""), std::nan ("") };
        DisplayPair shortTerm { std::nan (""), std::nan ("") };
        SteadySine steadySine;
    };
} // namespace

TEST (LoudnessDisplayRounding, RoundsToTenthsWithHalvesAwayFromZero)
{
    const struct { double in, out; } cases[] = {
        { 0.0, 0.0 },
        { 0.25, 3.0 * 0.1 },
        { -0.25, -3.0 * 0.1 },
        { -0.05, -1.0 * 0.1 },
        { -16.04, -160.0 * 0.1 },
        { -16.06, -161.0 * 0.1 },
        { minusInfinity, minusInfinity },
    };

    for (const auto& c : cases)
        EXPECT_EQ (roundToDisplay (c.in), c.out) << c.in;

    // The library's rounding, bit for bit, on halves, values a rounding either side of them, signed
    // zeros, the largest values and the special ones. Only against glibc, whose round is exact: the
    // Windows C library rounds 0.49999999999999994 up to 1.
#if defined(__GLIBC__)
    const auto libraryForm = [] (double lufs) { return std::round (lufs * 10.0) * 0.1; };
    std::vector<double> values { -0.0, 0.0, 0.04, -0.04, 1e300, -1e300, 0x1p49, -0x1p49 + 0.05, std::nan (""), -minusInfinity };
    for (int tenths = -2000; tenths <= 2000; ++tenths)
        for (const auto half : { -0.05, 0.05 })
        {
            const auto edge = (tenths + 0.5) * 0.1 + half - 0.05;
            values.insert (values.end(), { edge, std::nextafter (edge, 1e9), std::nextafter (edge, -1e9), tenths * 0.0123 });
        }
    for (const auto v : values)
    {
        const auto expected = libraryForm (v);
        const auto actual = roundToDisplay (v);
        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (actual));
        else
            EXPECT_TRUE (actual == expected && std::signbit (actual) == std::signbit (expected)) << std::hexfloat << v;
    }
#endif
}

TEST (LoudnessDisplayRounding, TheIntegratedValueIsTheRoundedDecibelsOfTheLevelWhereverItMoves)
{
    // The display value is kept while the level stays between two tenths' edges: a level wandering
    // up and down across many edges, also in steps far below a tenth, reads exactly as computed afresh.
    LoudnessStage stage;
    std::uint32_t state = 99;
    auto level = 0.001;
    int changes = 0;
    double last = 0.0;
    for (int n = 0; n < 200000; ++n)
    {
        state = state * 1664525u + 1013904223u;
        const auto step = ((double) (state >> 8) / 8388608.0 - 1.0) * (n % 1000 < 500 ? 0.01 : 1e-7);
        level = std::min (10.0, std::max (1e-6, level * (1.0 + step)));
        stage.integratedLevel = level;
        ASSERT_EQ (stage.integratedDisplayValue(), roundToDisplay (20.0 * std::log10 (std::max (level, 0.0001)))) << level;
        changes += stage.integratedDisplayValue() != last ? 1 : 0;
        last = stage.integratedDisplayValue();
    }
    EXPECT_GT (changes, 1000);
}

TEST_F (LoudnessStageTest, SilencePublishesZerosFirstThenMinusInfinityAndTheIntegratedFloor)
{
    runSample ({});
    EXPECT_EQ (momentary.older, 0.0);
    EXPECT_EQ (momentary.newer, 0.0);
    EXPECT_EQ (shortTerm.older, 0.0);
    EXPECT_EQ (shortTerm.newer, 0.0);
    EXPECT_EQ (integrated(), -80.0);

    while (sample < firstShortTermSample + 2 * hop)
    {
        runSample ({});
        if (sample % 2 == 1) // just published
        {
            ASSERT_EQ (momentary.older, minusInfinity) << sample;
            ASSERT_EQ (momentary.newer, minusInfinity) << sample;
            ASSERT_EQ (shortTerm.older, minusInfinity) << sample;
            ASSERT_EQ (shortTerm.newer, minusInfinity) << sample;
        }
        ASSERT_EQ (integrated(), -80.0) << sample;
    }
}

// The pair published at sample n holds the rounded readings of samples n - 2 and n - 1; the readings
// change only at the end of a 100 ms hop, and hop ends fall on odd samples.
TEST_F (LoudnessStageTest, PairsCarryTheReadingsOfTheTwoPreviousSamplesAndChangeOnceAHop)
{
    auto previousMomentary = momentary;
    auto previousShortTerm = shortTerm;
    int momentaryChanges = 0;
    int shortTermChanges = 0;

    while (sample < firstShortTermSample + 6 * hop)
    {
        const auto n = sample;
        runSample (risingSine (n));

        if (n % 2 != 0)
            continue;

        if (n == 0)
        {
            ASSERT_EQ (momentary.older, 0.0);
            ASSERT_EQ (shortTerm.newer, 0.0);
        }
        else if (n >= 4)
        {
            ASSERT_EQ (momentary.older, previousMomentary.newer) << n;
            ASSERT_EQ (shortTerm.older, previousShortTerm.newer) << n;
        }

        // Readings before the first full window are -infinity; the first one appears as the newer
        // value of the pair published right after it, and as the older value two samples later.
        const auto momentaryDue = n > firstMomentarySample;
        const auto shortTermDue = n > firstShortTermSample;
        if (n >= 2)
        {
            ASSERT_EQ (std::isfinite (momentary.newer), momentaryDue) << n;
            ASSERT_EQ (std::isfinite (momentary.older), n > firstMomentarySample + 1) << n;
            ASSERT_EQ (std::isfinite (shortTerm.newer), shortTermDue) << n;
            ASSERT_EQ (std::isfinite (shortTerm.older), n > firstShortTermSample + 1) << n;
        }

        const auto hopEndedBefore = n % hop == 0;
        if (momentaryDue && n > firstMomentarySample + 2)
        {
            ASSERT_EQ (momentary.newer != previousMomentary.newer, hopEndedBefore) << n;
            momentaryChanges += hopEndedBefore ? 1 : 0;
        }
        if (shortTermDue && n > firstShortTermSample + 2)
        {
            ASSERT_EQ (shortTerm.newer != previousShortTerm.newer, hopEndedBefore) << n;
            shortTermChanges += hopEndedBefore ? 1 : 0;
        }

        previousMomentary = momentary;
        previousShortTerm = shortTerm;
    }

    EXPECT_EQ (momentaryChanges, 31);
    EXPECT_EQ (shortTermChanges, 5);
}

TEST_F (LoudnessStageTest, SteadyProgrammeFromConstructionIsIntegratedWithinFiftySamplesAndHeld)
{
    run (firstMomentarySample, steadySine);
    EXPECT_EQ (integrated(), -80.0);

    // While the start-up ramp is low the integration takes a tenth of the distance per sample.
    run (1, steadySine);
    EXPECT_EQ (integrated(), -36.0);

    run (3, steadySine);
    ASSERT_EQ (momentary.older, -16.0); // the programme is what it should be

    // Sample firstMomentarySample gives the first reading; 50 samples on, the integration has it.
    run (firstMomentarySample + 50 + 1 - sample, steadySine);
    EXPECT_EQ (integrated(), -16.0);

    // Past the point where the integration has slowed to its floor (11.1 s).
    while (sample < 12 * rate)
    {
        run (1, steadySine);
        ASSERT_EQ (integrated(), -16.0) << sample;
    }
}

TEST_F (LoudnessStageTest, AfterReinitialiseTheIntegratedValueStartsAtTheFloorAndApproachesSlowly)
{
    run (12 * rate, steadySine);
    ASSERT_EQ (integrated(), -16.0);

    reinitialise();
    EXPECT_EQ (integrated(), -80.0);

    run (1, steadySine);
    EXPECT_EQ (momentary.older, 0.0);
    EXPECT_EQ (integrated(), -80.0);

    auto previous = integrated();
    const auto end = sinceInitialise + (long) (24.9 * rate);
    while (sample < end)
    {
        run (1, steadySine);
        ASSERT_GE (integrated(), previous) << sample;
        previous = integrated();
        if (sample - sinceInitialise == 10 * rate)
        {
            EXPECT_LT (integrated(), -24.0);
        }
    }

    EXPECT_NEAR (integrated(), -20.0, 0.15);
}

TEST_F (LoudnessStageTest, TruePeakChangeToAnotherWholeDecibelPullsTheIntegratedValueDown)
{
    run (12 * rate, steadySine);
    ASSERT_EQ (integrated(), -16.0);

    // -1.4 dB rounds to the same whole decibel: nothing happens.
    inputs.truePeakGain = gainForDb (-1.4);
    for (int i = 0; i < rate / 2; ++i)
    {
        run (1, steadySine);
        ASSERT_EQ (integrated(), -16.0);
        ASSERT_LT (stage.restartEnvelope, 0.1);
    }

    inputs.truePeakGain = gainForDb (-2.0);
    auto previous = integrated();
    for (int i = 0; i < restartSamples; ++i)
    {
        run (1, steadySine);
        ASSERT_LE (integrated(), previous) << i;
        previous = integrated();
    }
    EXPECT_NEAR (integrated(), -25.6, 0.1);

    // Tracking resumes at the slow rate.
    run (1, steadySine);
    const auto lowest = integrated();
    run (rate / 2, steadySine);
    EXPECT_GT (integrated(), lowest);
    EXPECT_LT (integrated(), -25.0);
}

TEST_F (LoudnessStageTest, TruePeakChangesBeforeTheStartUpRampPassesPointEightAreIgnored)
{
    // Every sample a new whole decibel, during the first second.
    for (int i = 0; i < rate; ++i)
    {
        inputs.truePeakGain = gainForDb (i % 2 == 0 ? -1.0 : -3.0);
        runSample (steadySine (i));
    }

    EXPECT_EQ (integrated(), -16.0);
}

TEST_F (LoudnessStageTest, MomentaryReadingsAtOrBelowMinus70NeverReachTheHeldLevel)
{
    const double truePeak = gainForDb (-1.0);
    const double quiet[] = { -70.0, -80.0, -200.0, minusInfinity };

    for (const auto reading : quiet)
    {
        LoudnessStage tracker;
        tracker.initialise();
        for (int i = 0; i < 200; ++i)
            tracker.trackIntegrated (-20.0, truePeak);
        ASSERT_EQ (tracker.integratedDisplayValue(), -20.0);

        for (int i = 0; i < rate; ++i)
        {
            tracker.trackIntegrated (reading, truePeak);
            ASSERT_EQ (tracker.heldLevel, 0.1) << reading;
        }
        EXPECT_EQ (tracker.integratedDisplayValue(), -20.0) << reading;
    }

    LoudnessStage tracker;
    tracker.initialise();
    tracker.trackIntegrated (-20.0, truePeak);
    tracker.trackIntegrated (-69.9, truePeak);
    EXPECT_NEAR (tracker.heldLevel, gainForDb (-69.9), 1e-15);
}

// The relative gate lets through momentary levels no more than about 10 dB below their slow average;
// its threshold takes 30 s to settle, so after 10 s of -16 LUFS it lies near -37 LUFS.
TEST_F (LoudnessStageTest, RelativeGateHoldsTheGatedLevelThroughQuietPassages)
{
    const double truePeak = gainForDb (-1.0);
    for (int i = 0; i < 10 * rate; ++i)
        stage.trackIntegrated (-16.0, truePeak);
    ASSERT_EQ (stage.integratedDisplayValue(), -16.0);
    const auto programmeLevel = stage.gatedLevel;

    for (int i = 0; i < rate; ++i)
        stage.trackIntegrated (-40.0, truePeak);
    EXPECT_DOUBLE_EQ (stage.heldLevel, gainForDb (-40.0)); // the C library's power, or the compiler's
    EXPECT_EQ (stage.gatedLevel, programmeLevel);
    EXPECT_EQ (stage.integratedDisplayValue(), -16.0);

    stage.trackIntegrated (-30.0, truePeak);
    EXPECT_NEAR (stage.gatedLevel, gainForDb (-30.0), 1e-15);
    for (int i = 0; i < rate; ++i)
        stage.trackIntegrated (-30.0, truePeak);
    EXPECT_LT (stage.integratedDisplayValue(), -16.0);
    EXPECT_GT (stage.integratedDisplayValue(), -17.0);
}

TEST_F (LoudnessStageTest, InitialiseRestartsTheStageButNotTheRampOrTheFollower)
{
    run (rate, steadySine);
    const auto follower = stage.levelFollowerState;
    const auto ramp = stage.startupRampState;
    ASSERT_GT (follower, 0.0);

    reinitialise();
    EXPECT_EQ (stage.levelFollowerState, follower);
    EXPECT_EQ (stage.startupRampState, ramp);
    EXPECT_EQ (stage.inputFactor, 0.0);
    EXPECT_EQ (stage.gateThreshold, 0.0);
    EXPECT_EQ (stage.heldLevel, 0.0);
    EXPECT_EQ (stage.gatedLevel, 0.0);
    EXPECT_EQ (stage.lastTruePeakDb, 0.0);
    EXPECT_EQ (stage.restartEnvelope, 0.0);
    EXPECT_EQ (stage.integratedLevel, 0.0);
    EXPECT_FALSE (stage.measurement.isReleased());

    // The toggle is odd now: the next pair published is the restarted queue's primed zeros, then the
    // restarted windows read -infinity again.
    run (2, steadySine);
    EXPECT_EQ (momentary.older, 0.0);
    EXPECT_EQ (momentary.newer, 0.0);
    run (2, steadySine);
    EXPECT_EQ (momentary.older, minusInfinity);
    EXPECT_EQ (shortTerm.newer, minusInfinity);

    stage.terminate();
    EXPECT_TRUE (stage.measurement.isReleased());
}

TEST_F (LoudnessStageTest, ANonFiniteSampleSpoilsTheFollowerOnlyUntilTheNextInitialise)
{
    run (rate / 2, steadySine);
    runSample ({ std::nan (""), 0.0 });
    run (hop, steadySine);
    ASSERT_FALSE (std::isfinite (stage.levelFollowerState));

    reinitialise();
    EXPECT_EQ (stage.levelFollowerState, 0.0);

    run (rate, steadySine);
    EXPECT_TRUE (std::isfinite (stage.levelFollowerState));
    EXPECT_GT (stage.gateThreshold, 0.0);
    EXPECT_EQ (momentary.older, -16.0);
}
} // namespace tessaline
