#include "engine/blocks/filters/CrossoverCascade.h"
#include "engine/blocks/BitPattern.h"
#include "engine/blocks/CrossoverTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

using namespace tessaline;

namespace
{
using test::bitsOf;

// The prepared step runs both channels together; checked bit for bit (signed zeros and state words
// included) against the section rule, with the inputs where identity sections and zeros are
// awkward: -0, infinities, NaN, denormals, and states left over from a design with more sections.
TEST (PreparedCascade, MatchesTheSectionRuleBitForBit)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::array<double, 2>> inputs {
        { 0.0, 0.0 },   { -0.0, 0.0 },  { 0.0, -0.0 },  { -0.0, -0.0 }, { 0.5, -0.25 }, { -0.0, 0.3 },
        { 0.0, 0.0 },   { 1e-310, -1e-310 }, { 0.7, 0.1 }, { -0.0, -0.0 }, { 0.2, 0.2 }, { 0.0, 0.0 },
        { inf, 0.5 },   { 0.1, 0.1 },   { nan, -inf },  { 0.3, 0.3 },
    };

    // Orders 4 and 1 leave identity slots; 8 fills all four; a NaN order makes every slot identity;
    // the switch from 8 to 4 leaves non-zero states in slots that become identity.
    const std::vector<std::vector<double>> orderRuns { { 4.0 }, { 1.0 }, { 3.0 }, { 8.0, 4.0 }, { nan } };

    for (const auto& orders : orderRuns)
        for (const auto useLow : { true, false })
        {
            StereoCascadeState generic {}, prepared {};
            for (const auto order : orders)
            {
                const auto s = test::designedSections (150.0, order);
                const auto& numerators = useLow ? s.lowNumerators : s.highNumerators;
                const auto& denominators = useLow ? s.lowDenominators : s.highDenominators;
                const auto cascade = prepareCascade (numerators, denominators);

                for (const auto& x : inputs)
                {
                    auto gl = x[0], gr = x[1], pl = x[0], pr = x[1];
                    stereoCascadeStep (numerators, denominators, gl, gr, generic);
                    stereoPreparedCascadeStep (cascade, pl, pr, prepared);

                    ASSERT_EQ (bitsOf (pl), bitsOf (gl)) << "order " << order << " input " << x[0];
                    ASSERT_EQ (bitsOf (pr), bitsOf (gr)) << "order " << order << " input " << x[1];
                    for (size_t k = 0; k < 4; ++k)
                        for (size_t w = 0; w < 4; ++w)
                            ASSERT_EQ (bitsOf (prepared[k][w]), bitsOf (generic[k][w])) << "order " << order;
                }
            }
        }
}

TEST (PreparedCascade, DividesByA0AsTheSectionRuleDoes)
{
    CascadeCoefficients numerators = identityCascade, denominators = identityCascade;
    numerators[1] = { 0.5, 0.25, 0.125 };
    denominators[1] = { 2.0, 0.5, 0.25 };
    const auto cascade = prepareCascade (numerators, denominators);

    EXPECT_FALSE (cascade[1].identity);
    EXPECT_TRUE (cascade[0].identity && cascade[2].identity && cascade[3].identity);
    for (size_t channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ (cascade[1].b0.value[channel], 0.25);
        EXPECT_EQ (cascade[1].a1.value[channel], 0.25);
        EXPECT_EQ (cascade[1].a2.value[channel], 0.125);
    }
}
} // namespace
