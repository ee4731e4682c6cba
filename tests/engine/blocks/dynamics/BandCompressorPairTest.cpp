#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/FormAgreement.h"
#include "engine/blocks/dynamics/BandCompressorPair.h"
#include "engine/blocks/dynamics/BandCompressorLanes.h"

namespace tessaline
{
namespace
{
    /** One sample of the pair in the form that runs now, as a stage runs it. */
    void processInRunningForm (BandCompressorPair& pair, const LaneQuadValues& bands, const BandCompressorPair::Detector& detector)
    {
        test::inRunningForm ([&] (auto form) { pair.process<typename decltype (form)::Quad> (bands, detector); });
    }

    using Pair = BandCompressor::Pair;

    constexpr BandCompressor::Settings midSettings { 1.1, 0.38, 200.0, 0.96, 0.0003, 0.74, false };
    constexpr BandCompressor::Settings presenceSettings { 2.0, 0.38, 200.0, 0.425, 0.00015, 0.7, false };
    constexpr BandCompressor::Settings brillianceSettings { 1.0, 0.1412, 500.0, 0.65, 0.00055, 0.74, false };
    constexpr BandCompressor::Settings lowSettings { 1.0, 0.423, 300.0, 0.65, 0.0003, 0.74, true };

    /** A band with what makes the compressors work: a tone, bursts on one side or both, a one-sided
        stretch, and long silences in which the followers decay into subnormal values. */
    class TestBand
    {
    public:
        static constexpr int cycle = 5 * 12000 + 100000;

        explicit TestBand (std::uint32_t seed) : noise (seed) {}

        Pair next (int n)
        {
            noise = noise * 1664525u + 1013904223u;
            const auto white = (double) (noise >> 8) / 8388608.0 - 1.0;
            const auto section = (n % cycle) / 12000; // five sections, then silence
            const auto tone = 0.3 * std::sin (0.031 * n + 0.2 * (double) section);
            switch (section)
            {
                case 0: return { tone, 0.8 * tone };
                case 1: return { tone + (n % 3000 < 300 ? 6.0 * white : 0.0), tone };
                case 2: return { 4.0 * std::max (0.0, tone), 3.0 * std::max (0.0, -tone) };
                case 3: return { 0.02 * white, -0.02 * white };
                case 4: return { 8.0 * white, 8.0 * white };
                default: return { 0.0, 0.0 };
            }
        }

    private:
        std::uint32_t noise;
    };

    BandCompressor::Detector detectorAt (int n)
    {
        const auto ramp = 4.0 * std::fmod (n * 65.0 / 48000.0, 1.0);
        const auto reference = 1.53 + 0.04 * std::sin (n * 1e-4);
        return { { reference, reference + 0.01 }, ramp, 0.13 + 0.04 * (0.5 + 0.5 * std::sin (n * 3e-5)) };
    }

    void expectAgreement (const BandCompressor& plain, const BandCompressor::Result& paired, test::Agreement agreement, int n,
                          const char* which)
    {
        for (std::size_t c = 0; c < 2; ++c)
        {
            ASSERT_TRUE (test::agree (paired.gain[c], plain.result().gain[c], agreement)) << which << " gain " << c << " at " << n;
            ASSERT_TRUE (test::agree (paired.output[c], plain.result().output[c], agreement)) << which << " output " << c << " at " << n;
        }
    }

    // Both instances against their own plain compressors over two cycles of the test band (some seven
    // seconds), sample by sample, with different settings in the two (including the weighted
    // over-ratio in one): bit for bit in the baseline form, which does the plain compressor's
    // arithmetic, and within the forms' tolerance in the wide form where the processor has it.
    TEST (BandCompressorPair, EachLaneAgreesWithItsPlainCompressor)
    {
        struct Case
        {
            BandCompressor::Settings first, second;
        };
        const Case cases[] = { { midSettings, presenceSettings }, { lowSettings, lowSettings }, { brillianceSettings, lowSettings } };

        for (const auto wide : { false, true })
        for (const auto& settings : cases)
        {
            if (wide && ! wideFormsAvailable())
                continue;

            const test::FormForScope form { wide };
            BandCompressor plainFirst { settings.first }, plainSecond { settings.second };
            BandCompressorPair pair { settings.first, settings.second };
            TestBand bandA { 1u }, bandB { 7u };

            bool sawSubnormalFollower = false;
            for (int n = 0; n < 2 * TestBand::cycle; ++n)
            {
                const auto a = bandA.next (n);
                const auto b = bandB.next (n + 5000);
                const auto detector = detectorAt (n);

                plainFirst.process (a, detector);
                plainSecond.process (b, detector);
                processInRunningForm (pair, BandCompressorPair::lanesOf (a, b), detector);
                ASSERT_NO_FATAL_FAILURE (expectAgreement (plainFirst, pair.first(), form.agreement(), n, "first"));
                ASSERT_NO_FATAL_FAILURE (expectAgreement (plainSecond, pair.second(), form.agreement(), n, "second"));

                const Pair lineA { 1.7 * a[0], 1.7 * a[1] }, lineB { -b[1], b[0] };
                plainFirst.endOfSample (lineA, detector.reference);
                plainSecond.endOfSample (lineB, detector.reference);
                // Every other sample the line inputs go in the two-step way.
                if (n % 2 == 0)
                    pair.endOfSample (BandCompressorPair::lanesOf (lineA, lineB));
                else
                {
                    pair.readEntries() = BandCompressorPair::lanesOf (lineA, lineB);
                    pair.endOfSample();
                }

                const auto f = std::fabs (plainFirst.state.fastFollower[0]);
                sawSubnormalFollower |= f > 0.0 && f < 2.2250738585072014e-308;
            }
            EXPECT_TRUE (sawSubnormalFollower);
        }
    }

    TEST (BandCompressorPair, AResetClearsTheLinesAndFollowersButNotTheSmoothers)
    {
        BandCompressorPair pair { midSettings, lowSettings };
        for (int n = 0; n < 1000; ++n)
        {
            processInRunningForm (pair, BandCompressorPair::lanesOf ({ 1.0, 0.5 }, { -2.0, 3.0 }), detectorAt (n));
            pair.endOfSample (BandCompressorPair::lanesOf ({ 1.0, 0.5 }, { -2.0, 3.0 }));
        }
        const auto smoothedAsymmetry = pair.smoothers.asymmetry.lanes[1];
        ASSERT_NE (smoothedAsymmetry, 0.0);

        pair.reset();
        EXPECT_EQ (pair.first().gain[0], 1.0);
        EXPECT_EQ (pair.second().output[1], 0.0);
        EXPECT_EQ (pair.state.fastFollower.lanes[3], 0.0);
        EXPECT_EQ (pair.state.lookAheadLine.oldest().lanes[0], 0.0);
        EXPECT_EQ (pair.smoothers.asymmetry.lanes[1], smoothedAsymmetry);

        // After the reset the lines are empty: the first 80 outputs are 0 whatever goes in.
        for (int n = 0; n < 80; ++n)
        {
            processInRunningForm (pair, BandCompressorPair::lanesOf ({ 1.0, 0.5 }, { -2.0, 3.0 }), detectorAt (n));
            EXPECT_EQ (pair.first().output[0], 0.0) << n;
            EXPECT_EQ (pair.second().output[1], 0.0) << n;
            pair.endOfSample (BandCompressorPair::lanesOf ({ 1.0, 0.5 }, { -2.0, 3.0 }));
        }
        processInRunningForm (pair, BandCompressorPair::lanesOf ({ 1.0, 0.5 }, { -2.0, 3.0 }), detectorAt (80));
        EXPECT_NE (pair.second().output[1], 0.0);
    }
} // namespace
} // namespace tessaline
