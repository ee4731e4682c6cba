#include <gtest/gtest.h>

#include <cstdint>

#include "engine/blocks/utilities/RandomSource.h"

namespace tessaline
{
namespace
{
    TEST (RandomSource, NextUniformAdvancesTheStateAndScalesIt)
    {
        struct Case
        {
            std::uint32_t before, after;
            double value;
        };
        const Case cases[] = {
            { 1, 16807, 7.826369259425611e-06 },
            { 16807, 282475249, 0.13153778814316625 },
            { 1144108930, 470211272, 0.21895918632809036 },
            { 123456789, 469049721, 0.2184182969939049 },
            { 2147483646, 2147466840, 0.9999921736307406 },
            { 0, 0, 0.0 },
            { 127773, 2147480811, 0.99999867938458853 }, // 16807 x state just above the modulus
            // States the generator never reaches (the modulus and above) still advance as before.
            { 2147483647, 0, 0.0 },
            { 2147483648, 16807, 7.8263692594256109e-06 },
            { 4294967295, 16807, 7.8263692594256109e-06 },
        };

        for (const auto& c : cases)
        {
            auto state = c.before;
            const auto value = nextUniform (state);
            EXPECT_EQ (state, c.after) << "from " << c.before;
            EXPECT_EQ (value, c.value) << "from " << c.before;
        }

        // A million states spread over the whole 32-bit range: the remainder of the product by 2^31 - 1.
        for (std::uint32_t k = 0; k < 1000000; ++k)
        {
            const auto before = k * 4295u + k % 4295u;
            auto state = before;
            nextUniform (state);
            ASSERT_EQ (state, before * 16807ull % 2147483647ull) << "from " << before;
        }
    }

    TEST (RandomSource, SeedMixingStaysInsideTheGeneratorRange)
    {
        struct Case
        {
            double seed;
            std::uint32_t state;
        };
        const Case cases[] = {
            { 0.0, 1144108930 },          // mixes to 0: replaced
            { 4294967296.0, 1144108930 }, // 2^32 reduces to 0
            { 1.0, 65536 },
            { 2.7, 131072 },              // floored to 2
            { 32768.0, 32768 },           // the carry out of bit 31 is lost
            { -1.0, 2147483646 },         // mixes above the range: capped
        };

        for (const auto& c : cases)
            EXPECT_EQ (mixSeed (c.seed), c.state) << "seed " << c.seed;
    }

    TEST (RandomSource, SeedingDrawsTheFirstNoiseValue)
    {
        RandomSource source;
        source.seed (0.0);
        EXPECT_EQ (source.state, 470211272u);
        EXPECT_EQ (source.value, -0.5620816273438193);

        // Every draw is the uniform value moved onto (-1, 1), to the last bit.
        auto expectedState = source.state;
        for (int n = 0; n < 100000; ++n)
        {
            const auto expectedValue = nextUniform (expectedState) * 2.0 - 1.0;
            ASSERT_EQ (source.draw(), expectedValue) << n;
            ASSERT_EQ (source.state, expectedState) << n;
            ASSERT_GT (source.value, -1.0) << n;
            ASSERT_LT (source.value, 1.0) << n;
        }
    }
} // namespace
} // namespace tessaline
