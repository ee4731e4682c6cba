#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/dynamics/LookAheadClipper.h"
#include "engine/ToneSupport.h"

namespace tessaline
{
namespace
{
    using test::pi;
    using test::modelRate;
    constexpr int totalDelay = (int) (lookAheadClipperStageOneDelay + lookAheadClipperStageTwoDelay);

    /** Magnitude of the component at `frequency` over a whole number of its periods (Goertzel-free
        plain correlation; the tests are short). */
    double amplitudeAt (const std::vector<double>& x, int start, int length, double frequency)
    {
        std::complex<double> sum;
        for (int n = 0; n < length; ++n)
            sum += x[(size_t) (start + n)] * std::polar (1.0, -2.0 * pi * frequency * n / modelRate);
        return 2.0 * std::abs (sum) / length;
    }

    /** Runs a sine through one clipper channel at a fixed clip level and dither. */
    std::vector<double> clipSine (double frequency, double amplitude, double clipLevel, int length, double dither = 0.0)
    {
        LookAheadClipperLines lines;
        LookAheadClipperFilters filters;
        std::vector<double> out ((size_t) length);
        for (int n = 0; n < length; ++n)
            out[(size_t) n] = runLookAheadClipper (lines, filters, amplitude * std::sin (2.0 * pi * frequency * n / modelRate),
                                                   clipLevel, dither)
                                  .output;
        return out;
    }

    TEST (LookAheadClipper, ExcessLowPassesHaveUnityDcGainAndHalfPowerAtTheirCutOff)
    {
        struct Case
        {
            DirectFormCoefficients coefficients;
            double cutOff;
        };
        const Case cases[] = { { lookAheadClipperDesign.stageOneLowPass, 90.0 },
                               { lookAheadClipperDesign.stageTwoLowPass, 300.0 } };

        for (const auto& c : cases)
        {
            DirectFormSection dc;
            double y = 0.0;
            for (int n = 0; n < 48000; ++n)
                y = dc.process (1.0, c.coefficients);
            EXPECT_NEAR (y, 1.0, 1e-9);

            DirectFormSection section;
            std::vector<double> out (96000);
            for (size_t n = 0; n < out.size(); ++n)
                out[n] = section.process (std::sin (2.0 * pi * c.cutOff * (double) n / modelRate), c.coefficients);
            const auto gainDb = 20.0 * std::log10 (amplitudeAt (out, 48000, 48000, c.cutOff));
            EXPECT_NEAR (gainDb, -3.0103, 0.01) << c.cutOff;
        }
    }

    TEST (LookAheadClipper, BelowTheClipLevelTheAudioIsOnlyDelayedBy169Samples)
    {
        LookAheadClipperLines lines;
        LookAheadClipperFilters filters;
        constexpr double clipLevel = 0.8;

        std::vector<double> in (2000), out (2000);
        for (size_t n = 0; n < in.size(); ++n)
        {
            in[n] = 0.75 * std::sin (2.0 * pi * 440.0 * (double) n / modelRate) * std::cos ((double) n * 0.001);
            const auto r = runLookAheadClipper (lines, filters, in[n], clipLevel, 0.0);
            out[n] = r.output;
            EXPECT_EQ (r.stageOneExcess, 0.0);
            EXPECT_EQ (r.stageTwoExcess, 0.0);
        }

        for (size_t n = 0; n < out.size(); ++n)
            EXPECT_EQ (out[n], n < (size_t) totalDelay ? 0.0 : in[n - (size_t) totalDelay]) << n;

        // An impulse below the level comes out exactly 169 samples later.
        LookAheadClipperLines impulseLines;
        LookAheadClipperFilters impulseFilters;
        for (int n = 0; n < 400; ++n)
        {
            const auto y = runLookAheadClipper (impulseLines, impulseFilters, n == 7 ? 0.5 : 0.0, clipLevel, 0.0).output;
            EXPECT_EQ (y, n == 7 + totalDelay ? 0.5 : 0.0) << n;
        }
    }

    TEST (LookAheadClipper, TheDitherAloneReachesTheAudioOnlyAsATinyLowPassedOffset)
    {
        // With a constant dither value d the excess of a quiet signal is the low-passed dither term of
        // both stages, so the audio moves by 2 x 0.000316 d (-64 dBFS at most).
        constexpr double dither = -1.0;
        const auto out = clipSine (1000.0, 0.1, 0.5, 48000, dither);
        const auto in = clipSine (1000.0, 0.1, 0.5, 48000, 0.0);
        for (size_t n = 24000; n < out.size(); ++n)
            EXPECT_NEAR (out[n] - in[n], 2.0 * lookAheadClipperDitherScale * dither, 1e-9) << n;
    }

    TEST (LookAheadClipper, ASteadyLowToneOfTwiceTheLevelComesOutNearTheLevelWithoutClippingProducts)
    {
        constexpr double clipLevel = 0.5;
        constexpr double frequency = 40.0;
        const int length = 96000;
        const auto out = clipSine (frequency, 2.0 * clipLevel, clipLevel, length);

        const int start = 48000, measure = 48000; // 40 whole periods
        double peak = 0.0;
        for (int n = start; n < start + measure; ++n)
            peak = std::max (peak, std::abs (out[(size_t) n]));

        // The ceiling holds: the removed excess brings the tone down to the clip level, give or take
        // what the low-passes leave of its edges.
        EXPECT_GT (peak, 0.95 * clipLevel);
        EXPECT_LT (peak, 1.1 * clipLevel);

        // A hard clip of the same tone would spray odd harmonics far up; here the removed part is
        // low-passed, so its harmonics fall with the 300 Hz low-pass: -20 dB from 1 kHz, -40 dB above 2 kHz.
        std::vector<double> hardClipped ((size_t) length);
        for (int n = 0; n < length; ++n)
            hardClipped[(size_t) n] = limitTo (2.0 * clipLevel * std::sin (2.0 * pi * frequency * n / modelRate),
                                               -clipLevel, clipLevel);

        struct Harmonic
        {
            int number;
            double atMost; // of the hard clip's
        };
        for (const auto h : { Harmonic { 25, 0.1 }, Harmonic { 51, 0.01 }, Harmonic { 101, 0.01 } })
        {
            const auto f = frequency * h.number;
            const auto clipper = amplitudeAt (out, start, measure, f);
            const auto hard = amplitudeAt (hardClipped, start, measure, f);
            EXPECT_LT (clipper, hard * h.atMost) << f << " Hz: " << clipper << " vs " << hard;
        }
    }

    TEST (LookAheadClipper, AHighToneAboveTheLevelPassesBecauseNeitherLowPassTakesItsExcess)
    {
        constexpr double clipLevel = 0.3;
        const auto out = clipSine (5000.0, 0.6, clipLevel, 48000);

        double peak = 0.0;
        for (size_t n = 24000; n < out.size(); ++n)
            peak = std::max (peak, std::abs (out[n]));
        EXPECT_NEAR (peak, 0.6, 0.01);
    }

    // The stereo form against two one-channel clippers, bit for bit, with a moving clip level (for a
    // while below zero, where the limit's bounds cross), moving dither and loud low tones.
    TEST (LookAheadClipper, TheStereoFormGivesEachChannelsOneChannelResultBitForBit)
    {
        std::array<LookAheadClipperLines, 2> lines;
        std::array<LookAheadClipperFilters, 2> filters;
        StereoLookAheadClipperLines stereoLines;
        StereoLookAheadClipperFilters stereoFilters;

        for (int n = 0; n < 48000; ++n)
        {
            const auto left = 1.5 * std::sin (2.0 * pi * 60.0 * n / modelRate) + 0.2 * std::sin (0.7 * n);
            const auto right = n % 9000 < 3000 ? -left : 0.4 * std::sin (2.0 * pi * 130.0 * n / modelRate);
            const auto clipLevel = n > 40000 && n < 41000 ? -0.2 : 0.3 + 0.25 * std::sin (n * 1e-3);
            const auto dither = std::fmod (n * 0.618034, 2.0) - 1.0;

            const auto stereo = runStereoLookAheadClipper (stereoLines, stereoFilters, LanePair::of (left, right), clipLevel, dither);
            const auto leftOut = runLookAheadClipper (lines[0], filters[0], left, clipLevel, dither).output;
            const auto rightOut = runLookAheadClipper (lines[1], filters[1], right, clipLevel, dither).output;
            ASSERT_EQ (stereo.lane0(), leftOut) << n;
            ASSERT_EQ (stereo.lane1(), rightOut) << n;
        }
    }
} // namespace
} // namespace tessaline
