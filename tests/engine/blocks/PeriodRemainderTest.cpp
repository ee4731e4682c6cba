/*
 * Checks that periodRemainder returns the same bits as remChecked. The first test uses
 * sample-clock times t = n / 48000 against the periods of four pulse frequencies. The second uses
 * negative, infinite, NaN, zero and huge arguments, where a NaN result only has to stay NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/PeriodRemainder.h"

namespace tessaline
{
namespace
{
    // Compares raw bytes, so -0.0 and 0.0 count as different, and two NaNs match only if their bit
    // patterns match.
    bool sameBits (double a, double b)
    {
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    // The sample clock's time against the pulse periods the chain uses, over the first minutes of
    // samples one by one and then scattered over the whole 32-bit clock.
    TEST (PeriodRemainder, IsRemCheckedBitForBitOnASampleClock)
    {
        // A fixed seed makes the scattered clock values the same on every run.
        std::mt19937 random (3);
        for (const auto frequency : { 65.0, 50.0, 30.0, 1000.0 / 7.0 })
        {
            const auto period = 1.0 / frequency;
            const auto check = [&] (std::uint32_t n)
            {
                // Any 32-bit n converts to double exactly, so t is rounded only once, by the
                // division.
                const auto t = (double) n / 48000.0;
                const auto expected = remChecked (t, period);
                const auto actual = periodRemainder (t, period);
                ASSERT_TRUE (sameBits (actual, expected)) << frequency << " Hz, sample " << n << ": " << actual << " against " << expected;
            };
            // 2,000,000 consecutive samples cover about 41.7 seconds at 48000 samples per second.
            for (std::uint32_t n = 0; n < 2000000; ++n)
                check (n);
            for (int i = 0; i < 1000000; ++i)
                check ((std::uint32_t) random());
            // The clock's last value, about 89478 seconds in.
            check (std::numeric_limits<std::uint32_t>::max());
        }
    }

    TEST (PeriodRemainder, LeavesEverythingElseToRemChecked)
    {
        const auto inf = std::numeric_limits<double>::infinity();
        const auto nan = std::numeric_limits<double>::quiet_NaN();
        const double cases[][2] = { { -0.3, 0.1 }, { 0.3, -0.1 }, { 5.5, 2.0 }, { 1e12, 0.001 }, { inf, 0.1 }, { 0.3, inf },
                                    { nan, 0.1 }, { 0.3, 0.0 }, { 0.0, 0.1 }, { 0.3, 0.1 } };
        for (const auto& c : cases)
        {
            const auto expected = remChecked (c[0], c[1]);
            const auto actual = periodRemainder (c[0], c[1]);
            // NaN results are compared with isnan because their sign or payload bits may differ
            // while both are still NaN.
            EXPECT_TRUE (std::isnan (expected) ? std::isnan (actual) : sameBits (actual, expected)) << c[0] << " " << c[1];
        }
    }
} // namespace
} // namespace tessaline
