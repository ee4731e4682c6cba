/*
 * Checks that StereoDirectFormCascade and StereoDirectFormSection give each channel exactly the
 * bits that its own scalar DirectFormCascade or DirectFormSection gives with the same
 * coefficients. The inputs include signed zeros and subnormal values.
 */
#include "engine/blocks/DirectFormSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tessaline
{
namespace
{
    // Copies the bytes into an integer so that ASSERT_EQ compares bit patterns; -0.0 and 0.0 then
    // differ even though they compare equal as doubles.
    std::uint64_t bits (double x)
    {
        std::uint64_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    }

    // Both channels together must give each channel exactly what its own cascade gives, signed zeros
    // and denormals included, however different the two channels are.
    TEST (StereoDirectFormCascade, EachChannelIsBitIdenticalToItsOwnCascade)
    {
        constexpr DirectFormCascade<3>::Coefficients sections {
            DirectFormCoefficients { 1.06667310718509, 1.20810912100526, 0.892060433382478, 1.55554325102316 },
            DirectFormCoefficients::highPass (0.990786697940427, -1.98148850914457, 0.981658282617134),
            DirectFormCoefficients::lowPass (0.0146003379, -1.6329931618, 0.6913945135),
        };
        // of builds the two-channel coefficient form from the three scalar sections once, at
        // compile time, and every process call reuses it.
        constexpr auto both = StereoDirectFormCascade<3>::of (sections);

        DirectFormCascade<3> left, right;
        StereoDirectFormCascade<3> stereo;

        for (int n = 0; n < 2000; ++n)
        {
            // The first eight left samples alternate -0.0 and 0.0; after that the left channel is
            // a sine, scaled down to subnormal size on every 97th sample.
            const auto xLeft = n < 8 ? (n % 2 == 0 ? -0.0 : 0.0) : std::sin (0.01 * n) * (n % 97 == 0 ? 1e-310 : 1.0);
            // The right channel is exact 0.0 for eight samples, then a cosine with -0.0 on every
            // fifth sample.
            const auto xRight = n < 8 ? 0.0 : (n % 5 == 0 ? -0.0 : std::cos (0.37 * n));

            auto l = xLeft, r = xRight;
            // process writes both channels' outputs back into l and r.
            stereo.process (l, r, both);
            ASSERT_EQ (bits (l), bits (left.process (xLeft, sections))) << n;
            ASSERT_EQ (bits (r), bits (right.process (xRight, sections))) << n;
        }

        // After reset, a unit impulse on the left must give the same first output as a fresh
        // cascade.
        stereo.reset();
        auto l = 1.0, r = 0.0;
        stereo.process (l, r, both);
        DirectFormCascade<3> fresh;
        // Unlike the loop above, this compares values, not bits.
        EXPECT_EQ (l, fresh.process (1.0, sections));
    }

    TEST (StereoDirectFormSection, SharedCoefficientsGiveEachChannelItsOwnSection)
    {
        constexpr auto c = DirectFormCoefficients::highPass (0.988039294214467, -1.97593552482925, 0.97622165202862);
        DirectFormSection left, right;
        StereoDirectFormSection stereo;

        for (int n = 0; n < 1000; ++n)
        {
            const auto xLeft = n % 64 < 3 ? -0.0 : std::sin (0.02 * n) * (n % 89 == 0 ? 1e-310 : 1.0);
            const auto xRight = n % 3 == 0 ? -0.0 : std::cos (0.41 * n);
            // Here the scalar coefficients are passed directly and shared by both lanes.
            const auto y = stereo.process (LanePair::of (xLeft, xRight), c);
            ASSERT_EQ (bits (y.lane0()), bits (left.process (xLeft, c))) << n;
            ASSERT_EQ (bits (y.lane1()), bits (right.process (xRight, c))) << n;
        }
    }
} // namespace
} // namespace tessaline
