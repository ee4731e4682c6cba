/*
 * Tests the K-weighting filter at 48 kHz. Its gains are measured at three frequencies in each
 * channel, for both the fixed-rate and the rate-tracking variant. The fixed, rate-tracking and
 * lane-pair paths must agree bit for bit, and set-up must clear states left by an earlier run. The
 * filter must also equal the pre-filter and the high-pass run in turn through the stereo biquad
 * step, signs of zeros included.
 */
#include "engine/blocks/filters/KWeightingFilter.h"
#include "engine/ToneSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace tessaline
{
namespace
{
    constexpr double rate = 48000.0;
    using test::pi;

    // Steady-state gain in dB of one channel for a sine whose frequency is a whole number of Hz:
    // settle for one second, then take the mean square over exactly one second (whole periods).
    template <typename Filter, typename Step>
    double measuredGainDb (Filter& filter, Step step, double frequency, int channel)
    {
        double sum = 0.0;
        // Two seconds in all: the first 48000 samples let the filter settle, and only the second
        // 48000 are summed.
        for (int n = 0; n < 2 * (int) rate; ++n)
        {
            const auto x = std::sin (2.0 * pi * frequency * n / rate);
            double left, right;
            // Only the measured channel gets the sine; the other is fed zeros.
            step (filter, channel == 0 ? x : 0.0, channel == 1 ? x : 0.0, left, right);
            const auto y = channel == 0 ? left : right;
            // The silent channel must stay exactly zero, so any leak between the channels fails
            // the test.
            EXPECT_EQ (channel == 0 ? right : left, 0.0);
            if (n >= (int) rate)
                sum += y * y;
        }
        // A sine of amplitude 1 has a mean square of 0.5, so the ratio is the power gain; at unity
        // gain 10 * log10(1) gives 0 dB.
        return 10.0 * std::log10 ((sum / rate) / 0.5);
    }
} // namespace

TEST (KWeightingFilter, HasTheWeightingGains)
{
    struct Case
    {
        double frequency, gainDb, tolerance;
    };

    // The 997 Hz gain is held to a thousandth of a dB, the gains at 20 Hz and 10 kHz to a
    // hundredth.
    const Case cases[] = { { 997.0, 0.691, 0.001 }, { 20.0, -13.28, 0.01 }, { 10000.0, 4.04, 0.01 } };

    for (const auto& c : cases)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            // Tags every failure inside, the EXPECT_EQ within measuredGainDb included, with its
            // frequency and channel.
            SCOPED_TRACE (testing::Message() << c.frequency << " Hz, channel " << channel);

            KWeightingFilter fixedRate;
            fixedRate.setUp (rate);
            EXPECT_NEAR (measuredGainDb (fixedRate,
                                         [] (KWeightingFilter& f, double l, double r, double& outL, double& outR)
                                         { f.process (l, r, outL, outR); },
                                         c.frequency, channel),
                         c.gainDb, c.tolerance);

            // The rate-tracking variant takes the rate on every process call; held at 48 kHz, it
            // must give the fixed filter's gains.
            RateTrackingKWeightingFilter withRate;
            withRate.setUp (rate);
            EXPECT_NEAR (measuredGainDb (withRate,
                                         [] (RateTrackingKWeightingFilter& f, double l, double r, double& outL,
                                             double& outR) { f.process (l, r, rate, outL, outR); },
                                         c.frequency, channel),
                         c.gainDb, c.tolerance);
        }
    }
}

TEST (KWeightingFilter, VariantsAgreeAndSetUpClearsTheStates)
{
    KWeightingFilter fixedRate, inLanes;
    RateTrackingKWeightingFilter withRate;

    // Left: a sine under a slow cosine envelope; right: a pulse train of 1 on every seventh sample
    // and -0.2 between.
    const auto input = [] (int n, int channel)
    { return channel == 0 ? std::sin (0.3 * n) * std::cos (0.0007 * n) : (n % 7 == 0 ? 1.0 : -0.2); };

    for (int pass = 0; pass < 2; ++pass)
    {
        // The second pass sets up filters whose states are full of the first pass.
        fixedRate.setUp (rate);
        withRate.setUp (rate);
        // inLanes is a plain KWeightingFilter driven through its LanePair process, the third path
        // compared.
        inLanes.setUp (rate);

        for (int n = 0; n < 2000; ++n)
        {
            double fixedLeft, fixedRight, trackedLeft, trackedRight;
            fixedRate.process (input (n, 0), input (n, 1), fixedLeft, fixedRight);
            withRate.process (input (n, 0), input (n, 1), rate, trackedLeft, trackedRight);
            const auto lanes = inLanes.process (LanePair::of (input (n, 0), input (n, 1)));

            // Equality rather than a tolerance: at a constant rate all three paths must give the
            // same bits.
            ASSERT_EQ (fixedLeft, trackedLeft);
            ASSERT_EQ (fixedRight, trackedRight);
            ASSERT_EQ (fixedLeft, lanes.lane0());
            ASSERT_EQ (fixedRight, lanes.lane1());
            ASSERT_TRUE (std::isfinite (fixedLeft) && std::isfinite (fixedRight));

            // On the first sample of each pass the states are zero only if set-up cleared them, so
            // the output is the input times the pre-filter's b0; states left from the first pass
            // would change it.
            if (n == 0)
            {
                // First output of a cleared cascade: b0 of both sections times the input.
                EXPECT_EQ (fixedLeft, kWeightingPreFilter.b[0] * input (0, 0));
                EXPECT_EQ (fixedRight, kWeightingPreFilter.b[0] * input (0, 1));
            }
        }
    }
}

TEST (KWeightingFilter, IsTheTwoSectionsUnderTheSectionRule)
{
    KWeightingFilter filter;
    filter.setUp (rate);
    std::array<double, 4> preFilter {}, highPass {};

    for (int n = 0; n < 3000; ++n)
    {
        // The left input has runs of negative zeros, and the right input takes the subnormal
        // 1e-310 every 31 samples.
        const auto xLeft = n % 50 < 3 ? -0.0 : std::sin (0.07 * n) + 0.2 * std::sin (2.9 * n);
        const auto xRight = n % 31 == 0 ? 1e-310 : 0.5 * std::cos (0.013 * n);

        double left, right;
        // Each section's state array is passed as both the old and the new state, so it is updated
        // in place.
        stereoBiquadStep (kWeightingPreFilter.b, kWeightingPreFilter.a, xLeft, xRight, preFilter, left, right, preFilter);
        // The high-pass reads the pre-filter's outputs from left and right and writes its own back
        // into them.
        stereoBiquadStep (kWeightingHighPass.b, kWeightingHighPass.a, left, right, highPass, left, right, highPass);

        double outLeft, outRight;
        filter.process (xLeft, xRight, outLeft, outRight);
        ASSERT_EQ (outLeft, left) << n;
        ASSERT_EQ (outRight, right) << n;
        // Sign bits are compared as well, since -0.0 == 0.0 would pass the equality above.
        ASSERT_EQ (std::signbit (outLeft), std::signbit (left)) << n;
    }
}
} // namespace tessaline
