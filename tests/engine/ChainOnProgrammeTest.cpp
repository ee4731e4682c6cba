// The whole chain with the parameters' defaults on programme shaped like a station's (a music mix, a
// speech-like voice, noise): where its integrated loudness lands against the LUFS Target, at the
// design rate and at other host rates, how a fresh instance fades in, and what a prepare does not
// repeat. These are the figures a user is told; the ranges keep them from drifting unnoticed.
// Loudness and true peak are read with libebur128.

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/Ebur128Readings.h"
#include "engine/EngineTestSignals.h"
#include "engine/SyntheticProgramme.h"

namespace tessaline::test
{
namespace
{
    constexpr double lufsTarget = -16.0;   // the default setting
    constexpr double truePeakSetting = -1.0;
    constexpr double musicGainDb = -4.5;   // brings the mix to about -20 LUFS, an unprocessed level

    Stereo music (int numSamples, double rate = sampleRate)
    {
        return MusicMix (rate).take (numSamples).scaled (dbToGain (musicGainDb));
    }

    //==============================================================================================
    // From a fresh instance, long enough for its fade-in and its leveller to settle, then measured
    // over the second half. ITU Compliance measures programme with little side content louder and
    // levels it lower: a centred voice lands lower than wide music.

    struct ProgrammeCase
    {
        const char* name;
        Stereo (*make) (int numSamples);
        double ituCompliance;
        double lowestLu, highestLu; // output loudness less the LUFS Target
    };

    class OutputLoudnessOnProgramme : public ::testing::TestWithParam<ProgrammeCase>
    {
    };

    TEST_P (OutputLoudnessOnProgramme, LandsWhereTheProgrammeTakesItAndUnderTheTruePeak)
    {
        const auto& c = GetParam();
        const int length = seconds (12.0);
        const int measureFrom = seconds (6.0);

        const auto input = c.make (length);
        Engine engine;
        engine.parameters.ituCompliance.store (c.ituCompliance);
        const auto out = engine.run (input);

        const auto lu = integratedLufs (out, measureFrom, length) - lufsTarget;
        const auto peak = truePeakDb (out, measureFrom, length);
        std::printf ("[ programme] %-22s ITU Compliance %3.0f %%: in %6.2f LUFS, out %+.2f LU from the LUFS Target, true peak %.2f dBTP\n",
                     c.name, 100.0 * c.ituCompliance, integratedLufs (input, measureFrom, length), lu, peak);

        EXPECT_GE (lu, c.lowestLu);
        EXPECT_LE (lu, c.highestLu);
        EXPECT_LT (peak, truePeakSetting);
    }

    INSTANTIATE_TEST_SUITE_P (
        EndToEndProgramme, OutputLoudnessOnProgramme,
        ::testing::Values (ProgrammeCase { "music mix", [] (int n) { return music (n); }, 1.0, -1.0, 1.0 },
                           ProgrammeCase { "speech-like voice", [] (int n) { return speechLikeVoice (n, -16.0); }, 1.0, -4.0, -2.0 },
                           ProgrammeCase { "speech-like voice", [] (int n) { return speechLikeVoice (n, -16.0); }, 0.0, -2.5, -0.5 },
                           ProgrammeCase { "pink noise, mono", [] (int n) { return pinkNoise (n, -18.0, true, 31); }, 1.0, -3.5, -1.5 }));

    //==============================================================================================
    // The model never reads the host's rate: at another rate every frequency and time moves with it.
    // Run for the same number of samples as at 48 kHz, so the chain is as far settled.

    struct RateCase
    {
        double rate;
        double lowestLu, highestLu;
    };

    class MusicAtAnotherRate : public ::testing::TestWithParam<RateCase>
    {
    };

    TEST_P (MusicAtAnotherRate, LandsWhereTheScaledWeightingPutsIt)
    {
        const auto& c = GetParam();
        const int length = seconds (12.0);
        const int measureFrom = seconds (6.0);

        Engine engine;
        const auto out = engine.run (music (length, c.rate));
        const auto lu = integratedLufs (out, measureFrom, length, c.rate) - lufsTarget;
        const auto peak = truePeakDb (out, measureFrom, length, c.rate);
        std::printf ("[ rate     ] music mix at %.0f Hz: out %+.2f LU from the LUFS Target, true peak %.2f dBTP\n", c.rate, lu, peak);

        EXPECT_GE (lu, c.lowestLu);
        EXPECT_LE (lu, c.highestLu);
        EXPECT_LT (peak, truePeakSetting);
    }

    INSTANTIATE_TEST_SUITE_P (EndToEndProgramme, MusicAtAnotherRate,
                              ::testing::Values (RateCase { 44100.0, -1.0, 1.0 }, RateCase { 96000.0, 0.7, 2.5 }));

    //==============================================================================================
    // After construction the output fades in over a few seconds (the start-up ramp, the leveller's
    // drive and trim smoothers, the target smoother). A prepare resets the followers and empties the
    // delay lines but repeats none of that: an instance prepared again after programme starts at full
    // level, so a render depends on what the instance processed before. Two fresh instances agree to
    // the last bit.

    TEST (EndToEndProgramme, AFreshInstanceFadesInAndOnePreparedAgainDoesNot)
    {
        constexpr int numSeconds = 4;
        const auto programme = music (seconds (numSeconds));

        Engine fresh;
        const auto fromFresh = fresh.run (programme);

        Engine another;
        for (int i = 0; i < seconds (1.5); ++i)
        {
            another.step (programme.left[(size_t) i], programme.right[(size_t) i]);
            ASSERT_EQ (another.model->outputLeft, fromFresh.left[(size_t) i]) << "sample " << i;
            ASSERT_EQ (another.model->outputRight, fromFresh.right[(size_t) i]) << "sample " << i;
        }

        // What every prepare runs on the live model.
        Engine preparedAgain (*fresh.model);
        preparedAgain.model->initialise();
        const auto fromPreparedAgain = preparedAgain.run (programme);

        double freshLu[numSeconds] {}, preparedAgainLu[numSeconds] {};
        for (int s = 0; s < numSeconds; ++s)
        {
            freshLu[s] = integratedLufs (fromFresh, seconds (s), seconds (s + 1)) - lufsTarget;
            preparedAgainLu[s] = integratedLufs (fromPreparedAgain, seconds (s), seconds (s + 1)) - lufsTarget;
            std::printf ("[ fade-in  ] second %d of music: fresh instance %+6.2f LU, prepared again after it %+6.2f LU from the LUFS Target\n",
                         s + 1, freshLu[s], preparedAgainLu[s]);
        }

        // Well under the target for two seconds, then near it; prepared again, near it from the start.
        EXPECT_LT (freshLu[0], -10.0);
        EXPECT_LT (freshLu[1], -3.0);
        for (int s = 2; s < numSeconds; ++s)
        {
            EXPECT_GT (freshLu[s], -2.0) << "second " << s + 1;
            EXPECT_LT (freshLu[s], 1.0) << "second " << s + 1;
        }
        for (int s = 0; s < numSeconds; ++s)
            EXPECT_NEAR (preparedAgainLu[s], 0.0, 2.0) << "second " << s + 1;
    }
} // namespace
} // namespace tessaline::test
