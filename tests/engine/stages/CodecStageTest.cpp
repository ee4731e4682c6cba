/*
 * Tests the codec stage, which takes l2r2, applies a tilt, and, while a codec is chosen, applies a
 * look-ahead delay and a high-frequency-detector-driven low-pass, writing codecOut and
 * gateReference. The run helper feeds one programme to both channels and collects codecOut left,
 * so each test can compare two harnesses sample by sample. Fixed filter sections are checked from
 * their coefficients through response. The internal state (hfDetectorLevel, agcDivisor,
 * levelEnvelope and lookAheadLine) is read directly from stage.state to check the divisor floor,
 * silence decay and initialise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/FormAgreement.h"
#include "engine/blocks/lanes/InstructionSet.h"
#include "engine/blocks/SectionResponse.h"
#include "engine/stages/CodecStage.h"
#include "engine/stages/StageTestSupport.h"

namespace tessaline
{
namespace
{
    using namespace test;
    using Stage = CodecStage;
    using Harness = StageHarness<Stage>;

    /** Runs `length` samples of a programme on both channels; returns codecOut left. */
    template <typename Programme>
    std::vector<double> run (Harness& h, int length, Programme programme)
    {
        // One output per sample, in the order the samples run.
        std::vector<double> out ((size_t) length);
        for (int n = 0; n < length; ++n)
        {
            const auto x = programme (n);
            h.signals.l2r2 = { x, x };
            h.runSample();
            out[(size_t) n] = h.signals.codecOut.left;
        }
        return out;
    }

    TEST (CodecStage, FixedSectionsHaveTheirStatedFrequencies)
    {
        struct Case
        {
            std::complex<double> h;
            const char* name;
        };
        // halfPowerDb is the level each of these three sections must reach at its stated
        // frequency.
        const Case halfPower[] = {
            { response (Stage::detectorHighPass800Hz, 800.0), "800 Hz high-pass" },
            { response (Stage::detectorLowPass10kHz, 10000.0), "10 kHz low-pass" },
            { response (Stage::detectorHighPass10kHz, 10000.0), "10 kHz high-pass" },
        };
        for (const auto& c : halfPower)
            EXPECT_NEAR (magnitudeDb (c.h), halfPowerDb, 0.002) << c.name;

        // 25 Hz elliptic: 0.1 dB ripple to 24 Hz; its coefficients reach 60 dB from 37.2 Hz on.
        const auto e25 = [] (double f)
        {
            // The cascade's response is the product of its sections' responses.
            std::complex<double> h = 1.0;
            for (const auto& section : Stage::ellipticLowPass25Hz)
                h *= response (section, f);
            return magnitudeDb (h);
        };
        for (double f = 0.0; f <= 24.0; f += 0.25)
            ASSERT_NEAR (e25 (f), -0.05, 0.051) << f;
        // Steps upward by 1% at a time, so the stop band is sampled geometrically up to 24 kHz.
        for (double f = 37.2; f < 24000.0; f *= 1.01)
            ASSERT_LT (e25 (f), -59.9) << f;

        // 14.5 kHz elliptic, with its gain of 9.44 left out: 0.15 dB ripple to 14.5 kHz, -3 dB near
        // 14.6 kHz, 80 dB down (79.7 dB at the edge itself) from 15.51 kHz.
        const auto& e14 = Stage::ellipticLowPass14k5Hz;
        EXPECT_NEAR (magnitudeDb (response (e14, 0.0)), -0.15, 0.002);
        // As in the pass band above, -0.075 +/- 0.076 covers -0.151 to +0.001 dB.
        for (double f = 10.0; f <= 14500.0; f += 10.0)
            ASSERT_NEAR (magnitudeDb (response (e14, f)), -0.075, 0.076) << f;
        double minus3DbAt = 0.0;
        // Searches in 1 Hz steps and stops at the first frequency below -3 dB. The value stays 0
        // if there is none before 15 kHz, and then the next check fails.
        for (double f = 14500.0; minus3DbAt == 0.0 && f < 15000.0; f += 1.0)
            if (magnitudeDb (response (e14, f)) < -3.0)
                minus3DbAt = f;
        EXPECT_NEAR (minus3DbAt, 14600.0, 30.0);
        for (double f = 15510.0; f < 24000.0; f += 5.0)
            ASSERT_LT (magnitudeDb (response (e14, f)), -79.5) << f;
    }

    TEST (CodecStage, TheDetectorSplitIsOneTheLanesRun)
    {
        Harness h;
        // Every section of the detector split's design must fit the lane form, so that the lanes
        // can run the whole split.
        for (const auto& point : h.stage.detectorBands.getDesign().sections)
            EXPECT_TRUE (LaneThreeBandSplit::Point::fits (point));
    }

    TEST (CodecStage, TiltIsMinusHalfAtDcAndThreeQuartersAtTheTop)
    {
        Harness constant, alternating;
        // After 48000 samples of a constant, the tilt gives -0.4 / 0.8 = -0.5 times the input at
        // DC.
        run (constant, 48000, [] (int) { return 0.8; });
        EXPECT_NEAR (constant.signals.codecOut.left, -0.4, 1e-12);
        EXPECT_NEAR (constant.signals.codecOut.right, -0.4, 1e-12);

        // Alternating plus and minus 0.8 is a Nyquist tone. Its magnitude of 0.6 means a gain of
        // 0.75 at the top.
        run (alternating, 48000, [] (int n) { return n % 2 == 0 ? 0.8 : -0.8; });
        EXPECT_NEAR (std::abs (alternating.signals.codecOut.left), 0.6, 1e-12);
        // Exact equality: gateReference is 7.943 times freezeGateThresholdGain, with no smoothing.
        EXPECT_EQ (constant.signals.gateReference, 7.943 * constant.inputs.freezeGateThresholdGain);
    }

    TEST (CodecStage, LooksAhead750SamplesOnlyWhileACodecIsChosen)
    {
        struct Case
        {
            double codec;
            int delay;
        };
        // Codec values of 0.5 and below (including -1) give no delay. Values from 0.6 up give 750
        // samples, including 7, which is past the last codec.
        const Case cases[] = { { 0.0, 0 }, { 0.5, 0 }, { -1.0, 0 }, { 0.6, 750 }, { 1.0, 750 }, { 2.0, 750 }, { 3.0, 750 }, { 7.0, 750 } };

        for (const auto& c : cases)
        {
            auto quiet = std::make_unique<Harness>(), pulsed = std::make_unique<Harness>();
            quiet->inputs.codec = pulsed->inputs.codec = c.codec;
            // A unit impulse at sample 300 in one harness against silence in its twin. The first
            // sample where their outputs differ is 300 plus the delay. The 800-sample run covers a
            // delay of 750.
            const int at = 300;
            const auto a = run (*quiet, at + 800, [] (int) { return 0.0; });
            const auto b = run (*pulsed, at + 800, [] (int n) { return n == at ? 1.0 : 0.0; });
            int firstDifference = -1;
            for (int n = 0; n < at + 800 && firstDifference < 0; ++n)
                if (a[(size_t) n] != b[(size_t) n])
                    firstDifference = n;
            EXPECT_EQ (firstDifference, at + c.delay) << "codec " << c.codec;
        }
    }

    TEST (CodecStage, ADullProgrammeLosesItsHighsWhileABrightOneKeepsThem)
    {
        // 150 Hz at -10 dBFS with a 12 kHz trace 60 dB below it.
        const auto dull = [] (int n) { return toneSample (150.0, n, 0.3) + toneSample (12000.0, n, 0.0003); };
        // Eight seconds of programme. The fit uses the seventh second, starting at 6 x 48000,
        // after the detector has settled.
        const int length = 8 * 48000, from = 6 * 48000, count = 48000;

        for (const double codec : { 1.0, 2.0, 3.0 })
        {
            auto off = std::make_unique<Harness>(), on = std::make_unique<Harness>();
            on->inputs.codec = codec;
            // The off harness keeps the default codec, so its output is the programme without the
            // codec's low-pass.
            const auto plain = run (*off, length, dull);
            const auto coded = run (*on, length, dull);
            const auto fit = [] (const std::vector<double>& y, double f, int first)
            { return fitSine ([&] (int n) { return y[(size_t) n]; }, f, first, count).amplitude; };

            // The 12 kHz trace must lose at least 12 dB against the uncoded run, while the 150 Hz
            // tone stays within 2.5 dB.
            EXPECT_LT (toDb (fit (coded, 12000.0, from) / fit (plain, 12000.0, from)), -12.0) << codec;
            EXPECT_NEAR (toDb (fit (coded, 150.0, from) / fit (plain, 150.0, from)), 0.0, 2.5) << codec;
        }

        // Loud broadband programme holds the detector above 1: the low-pass stands open and the
        // output is the tilt signal 750 samples late.
        auto bright = std::make_unique<Harness>(), reference = std::make_unique<Harness>();
        bright->inputs.codec = 2.0;
        std::uint32_t seed = 12345;
        // Three seconds of uniform noise at 0.5, which is loud and broadband.
        std::vector<double> programme (3 * 48000);
        for (auto& x : programme)
            x = 0.5 * (2.0 * nextUniform (seed) - 1.0);
        const auto coded = run (*bright, (int) programme.size(), [&] (int n) { return programme[(size_t) n]; });
        // The reference harness has no codec, so it gives the tilt signal with no look-ahead.
        const auto tilt = run (*reference, (int) programme.size(), [&] (int n) { return programme[(size_t) n]; });
        EXPECT_GE (bright->stage.state.hfDetectorLevel.lane0(), 1.0);
        // Only the last 4800 samples are compared, long after the detector has risen. The
        // reference is read lookAhead samples earlier.
        for (size_t n = programme.size() - 4800; n < programme.size(); ++n)
            ASSERT_NEAR (coded[n], tilt[n - Stage::lookAhead], 1e-12) << n;
    }

    TEST (CodecStage, TheWideFormAgreesWithTheBaselineForm)
    {
        if (! wideFormsAvailable())
            GTEST_SKIP() << "this processor has no AVX2 with fused multiply-add";

        // Bright noise bursts and quiet passages, every codec in turn: each sample through one stage
        // in its wide form and through another in its baseline form, within the forms' tolerance.
        auto wide = std::make_unique<Harness>(), baseline = std::make_unique<Harness>();
        std::uint32_t seed = 777;
        for (int n = 0; n < 4 * 48000; ++n)
        {
            // In every three blocks of 6000 samples, the third runs at 1e-4 and the other two at
            // 0.5. This alternates bright bursts with quiet passages.
            const auto level = (n / 6000) % 3 == 2 ? 1e-4 : 0.5;
            const StereoPair x { level * (2.0 * nextUniform (seed) - 1.0), level * toneSample (3000.0, n) };
            // The codec changes once per 48000 samples, so the four seconds give codecs 0, 1, 2
            // and 3 in turn.
            wide->inputs.codec = baseline->inputs.codec = (n / 48000) % 4;
            wide->signals.l2r2 = baseline->signals.l2r2 = x;
            enableWideForms (true);
            wide->runSample();
            enableWideForms (false);
            baseline->runSample();
            enableWideForms (true);
            ASSERT_TRUE (test::agree (wide->signals.codecOut, baseline->signals.codecOut, test::acrossForms)) << n;
        }
        // After the run, the detector level and the divisor must also agree, not just the output.
        EXPECT_TRUE (test::agree (wide->stage.state.hfDetectorLevel.lane0(), baseline->stage.state.hfDetectorLevel.lane0(), test::acrossForms));
        EXPECT_TRUE (test::agree (wide->stage.state.agcDivisor, baseline->stage.state.agcDivisor, test::acrossForms));
    }

    TEST (CodecStage, TheDivisorNeverReachesZero)
    {
        // With the threshold at 0 any level counts as above it; a quiet programme that is there from
        // the first sample after initialise keeps the divisor's target below its rise margin, so the
        // divisor would start at 0 and stay there.
        auto h = std::make_unique<Harness>();
        h->inputs.codec = 1.0;
        h->inputs.freezeGateThresholdGain = 0.0;
        // A cosine starts at its peak, so the quiet programme is present from the very first
        // sample.
        const auto out = run (*h, 48000, [] (int n) { return 1e-4 * std::cos (2.0 * pi * 1000.0 * n / modelRate); });
        // Exact equality: the divisor sits on its floor instead of at zero.
        EXPECT_EQ (h->stage.state.agcDivisor, Stage::agcDivisorFloor);
        for (const auto y : out)
            ASSERT_TRUE (std::isfinite (y));
        EXPECT_TRUE (std::isfinite (h->stage.state.hfDetectorLevel.lane0()));
        EXPECT_TRUE (std::isfinite (h->stage.state.attackIndicator));

        // Normal programme starts far above the floor.
        auto normal = std::make_unique<Harness>();
        // Default inputs and one sample of 0.1: the divisor's first value is exactly 1.389e-05,
        // far above the floor.
        normal->signals.l2r2 = { 0.1, 0.1 };
        normal->runSample();
        EXPECT_EQ (normal->stage.state.agcDivisor, 1.389e-05);
    }

    TEST (CodecStage, InSilenceTheDetectorFallsAndInitialiseRestartsIt)
    {
        auto h = std::make_unique<Harness>();
        h->inputs.codec = 2.0;
        // One second of an 8 kHz tone at 0.5 with codec 2 pushes the detector above 1.
        run (*h, 48000, [] (int n) { return toneSample (8000.0, n, 0.5); });
        EXPECT_GT (h->stage.state.hfDetectorLevel.lane0(), 1.0);

        run (*h, 4 * 48000, [] (int) { return 0.0; });
        // The eighth root below 0.1 means the level has fallen below 1e-8 after four seconds of
        // silence.
        EXPECT_LT (std::sqrt (std::sqrt (std::sqrt (h->stage.state.hfDetectorLevel.lane0()))), 0.1);

        // initialise zeroes the divisor, the level envelope and the look-ahead line's oldest
        // entry.
        h->stage.initialise();
        EXPECT_EQ (h->stage.state.agcDivisor, 0.0);
        EXPECT_EQ (h->stage.state.levelEnvelope, 0.0);
        EXPECT_EQ (h->stage.state.lookAheadLine.oldest().lane0(), 0.0);
    }
} // namespace
} // namespace tessaline
