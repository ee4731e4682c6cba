#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/utilities/ModelRate.h"
#include "engine/blocks/utilities/PeriodRemainder.h"

namespace tessaline
{
namespace
{
    bool sameBits (double a, double b)
    {
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    // The remainder against remChecked bit for bit: times of a sample clock from its start and around
    // the top of a 32-bit counter (each from the last whole number of periods), times jumping back
    // to the start and far beyond the range the split product covers (each from the quotient), for
    // the 65 Hz pulse period and a few others.
    TEST (PeriodRemainder, GivesRemCheckedsResultBitForBit)
    {
        for (const auto period : { 1.0 / 65.0, 0.1, 1.0 / 3.0, 0.0153, 7.25 })
        {
            PeriodRemainder remainder { period };
            const auto check = [&] (double t)
            {
                ASSERT_TRUE (sameBits (remainder.of (t), remChecked (t, period))) << period << " at " << t;
            };

            for (std::uint64_t n = 0; n < 2000000; ++n)
                check ((double) n * secondsPerSample);
            for (std::uint64_t n = 0xffffffffull - 200000; n <= 0xffffffffull + 10; ++n)
                check ((double) n * secondsPerSample);
            for (double t = 1e-9; t < 1e12; t *= 1.0007)
                check (t);
            for (std::uint64_t n = 0; n < 20000; ++n)
                check ((double) (n % 3 == 0 ? 0xffffffffull - n : n * 997) * secondsPerSample);
        }
    }

    TEST (PeriodRemainder, KeepsRemCheckedsSpecialCases)
    {
        PeriodRemainder remainder { 1.0 / 65.0 };
        const auto infinity = std::numeric_limits<double>::infinity();
        for (const auto t : { 0.0, -0.0, -0.5, -1e6, infinity, -infinity, std::numeric_limits<double>::quiet_NaN(), 20.0 / 65.0 })
        {
            const auto expected = remChecked (t, 1.0 / 65.0);
            EXPECT_TRUE (sameBits (remainder.of (t), expected) || (std::isnan (expected) && std::isnan (remainder.of (t)))) << t;
        }
        EXPECT_EQ (PeriodRemainder { 2.0 }.of (7.0), 1.0);
    }
} // namespace
} // namespace tessaline
