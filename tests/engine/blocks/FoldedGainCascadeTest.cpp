/*
 * Checks that a FoldedGainCascade, whose coefficients are built from a direct-form cascade and the
 * gain that follows it, matches that cascade followed by the gain. The match must hold within a
 * relative 1e-13 in every lane. It is tested both in a two-lane pair and in a four-lane quad
 * holding two unlike cascades side by side. The quad's first pair must also equal the pair's
 * output bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/blocks/FoldedGainCascade.h"
#include "engine/blocks/SectionTestSupport.h"

namespace tessaline
{
namespace
{
    // Elliptic low-pass sections whose gains span 0.006 to 4.8, as the chain's band limits have.
    constexpr DirectFormCascade<3>::Coefficients ellipticSections {
        DirectFormCoefficients { 1.81635699669581, 0.51366853250019, 0.471191256706996, 1.82872194169329 },
        DirectFormCoefficients { 4.77385475229824, -0.121891054159382, 0.0946942668717357, 1.97636791616224 },
        DirectFormCoefficients { 0.00634176404513419, 1.31166261152519, 0.969773480923907, 1.50684111034095 },
    };
    // High- and low-pass forms for the quad's second pair, so the two halves of the quad run
    // unlike cascades and any mix-up between lanes shows.
    constexpr DirectFormCascade<3>::Coefficients butterworthSections {
        DirectFormCoefficients::highPass (0.968122978730185, -1.9352295547067, 0.937262360214047),
        DirectFormCoefficients::lowPass (0.220194700272959, -0.30756635979221, 0.188345160884045),
        DirectFormCoefficients::highPass (0.928623777856504, -1.85214648539594, 0.862348626030081),
    };

    TEST (FoldedGainCascade, IsTheCascadeWithItsFollowingGainWithinRoundingInEveryLane)
    {
        // Two channels of one cascade in a pair, two cascades side by side in a quad; the quad's
        // lanes are the pair's bit for bit.
        constexpr double gainAfter = 9.44, otherGain = 0.5;
        // The pair's of takes the gain directly, while the quad's sideBySide takes foldedGainOf
        // for each half; the bit-for-bit check between them depends on these two routes agreeing.
        const auto pairCoefficients = FoldedGainCascade<LanePair, 3>::Coefficients::of (ellipticSections, gainAfter);
        const auto quadCoefficients = FoldedGainCascade<LaneQuad, 3>::Coefficients::sideBySide (
            ellipticSections, foldedGainOf<3> (ellipticSections, gainAfter), butterworthSections, foldedGainOf<3> (butterworthSections, otherGain));

        // Two plain elliptic cascades, one per channel, because each keeps its own state; one
        // Butterworth cascade is enough, as only lane 0 of the second pair is checked.
        std::array<DirectFormCascade<3>, 2> elliptic;
        DirectFormCascade<3> butterworth;
        FoldedGainCascade<LanePair, 3> pair;
        FoldedGainCascade<LaneQuad, 3> quad;
        for (int n = 0; n < 4000; ++n)
        {
            const auto x = LanePair::of (test::testInput (n, 0), test::testInput (n, 1));
            const auto y = pair.process (x, pairCoefficients);
            // Both halves of the quad are fed the same pair x, so the second pair's lane 0 sees
            // channel 0's input.
            const auto q = quad.process (LaneQuad::of (x, x), quadCoefficients);
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto expected = gainAfter * elliptic[(std::size_t) channel].process (test::testInput (n, channel), ellipticSections);
                const auto actual = channel == 0 ? y.lane0() : y.lane1();
                // The bound 1e-13·(1 + |expected|) stays meaningful for outputs near zero, where a
                // purely relative bound would demand exact equality.
                ASSERT_NEAR (actual, expected, 1e-13 * (1.0 + std::abs (expected))) << channel << " at " << n;
                ASSERT_EQ (channel == 0 ? q.first().lane0() : q.first().lane1(), actual) << channel << " at " << n;
            }
            const auto expected = otherGain * butterworth.process (test::testInput (n, 0), butterworthSections);
            ASSERT_NEAR (q.second().lane0(), expected, 1e-13 * (1.0 + std::abs (expected))) << n;
        }
    }
} // namespace
} // namespace tessaline
