#include <gtest/gtest.h>

#include <cmath>

#include "engine/blocks/filters/FoldedGainCascade.h"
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
        const auto pairCoefficients = FoldedGainCascade<LanePair, 3>::Coefficients::of (ellipticSections, gainAfter);
        const auto quadCoefficients = FoldedGainCascade<LaneQuad, 3>::Coefficients::sideBySide (
            ellipticSections, foldedGainOf<3> (ellipticSections, gainAfter), butterworthSections, foldedGainOf<3> (butterworthSections, otherGain));

        std::array<DirectFormCascade<3>, 2> elliptic;
        DirectFormCascade<3> butterworth;
        FoldedGainCascade<LanePair, 3> pair;
        FoldedGainCascade<LaneQuad, 3> quad;
        for (int n = 0; n < 4000; ++n)
        {
            const auto x = LanePair::of (test::testInput (n, 0), test::testInput (n, 1));
            const auto y = pair.process (x, pairCoefficients);
            const auto q = quad.process (LaneQuad::of (x, x), quadCoefficients);
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto expected = gainAfter * elliptic[(std::size_t) channel].process (test::testInput (n, channel), ellipticSections);
                const auto actual = channel == 0 ? y.lane0() : y.lane1();
                ASSERT_NEAR (actual, expected, 1e-13 * (1.0 + std::abs (expected))) << channel << " at " << n;
                ASSERT_EQ (channel == 0 ? q.first().lane0() : q.first().lane1(), actual) << channel << " at " << n;
            }
            const auto expected = otherGain * butterworth.process (test::testInput (n, 0), butterworthSections);
            ASSERT_NEAR (q.second().lane0(), expected, 1e-13 * (1.0 + std::abs (expected))) << n;
        }
    }

    TEST (FoldedGainCascade, UnitEndSectionsWithTheirGainFirstAreTheGeneralSections)
    {
        // A 25 Hz elliptic low-pass: poles close to 1 and zeros on the unit circle, the case where the
        // form's rounding shows most (the two forms part by up to 7e-13 on an output of 0.02 over a
        // second). The numerator ends differ by one rounding in the later sections.
        const std::array<SectionCoefficients, 3> sections {
            SectionCoefficients { { 0.00099742650487488, -0.0019945763274228, 0.00099742650487488 }, { 1.0, -1.996966921746864, 0.9969703848303482 } },
            SectionCoefficients { { 1.0, -1.9999582534324, 0.999999999999999 }, { 1.0, -1.998230761471499, 0.9982385159591015 } },
            SectionCoefficients { { 1.0, -1.99997504089545, 0.9999999999999999 }, { 1.0, -1.999468743777663, 0.9994796034101068 } }
        };
        std::array<LaneTransposedSection, 3> general;
        std::array<UnitEndsTransposedSectionLanes<LanePair>, 3> unitEnds;
        const auto gain = LanePair::both (sections[0].b[0]);
        for (int n = 0; n < 48000; ++n)
        {
            auto expected = LanePair::of (test::testInput (n, 0), test::testInput (n, 1));
            auto actual = gain * expected;
            for (std::size_t i = 0; i < sections.size(); ++i)
            {
                expected = general[i].process (expected, LaneTransposedSection::Coefficients::of (sections[i]));
                actual = unitEnds[i].process (actual, UnitEndsTransposedSectionLanes<LanePair>::Coefficients::of (sections[i]));
            }
            ASSERT_NEAR (actual.lane0(), expected.lane0(), 1e-11) << n;
            ASSERT_NEAR (actual.lane1(), expected.lane1(), 1e-11) << n;
        }
    }
    TEST (FoldedGainCascade, UnitLeadSectionsWithTheirGainFirstAreTheGeneralSections)
    {
        // A shelf and two peaks with unnormalised denominators (a0 of 1.3 and 0.8), so the gain must
        // be the normalised b0; a gain of 10 and one of 0.2 go into a single factor in front.
        const std::array<SectionCoefficients, 3> sections {
            SectionCoefficients { { 1.62, -2.41, 0.93 }, { 1.0, -1.35, 0.48 } },
            SectionCoefficients { { 13.0, -1.3, 5.2 }, { 1.3, -1.3, 0.52 } },
            SectionCoefficients { { 0.16, 0.14, -0.0288 }, { 0.8, 0.14, 0.5 } }
        };
        using UnitLead = UnitLeadTransposedSectionLanes<LanePair>;
        std::array<LaneTransposedSection, 3> general;
        std::array<UnitLead, 3> unitLead;
        auto gain = 1.0;
        for (const auto& section : sections)
            gain *= UnitLead::Coefficients::gainOf (section);
        ASSERT_NEAR (gain, 1.62 * 10.0 * 0.2, 1e-15);
        for (int n = 0; n < 4000; ++n)
        {
            auto expected = LanePair::of (test::testInput (n, 0), test::testInput (n, 1));
            auto actual = LanePair::both (gain) * expected;
            for (std::size_t i = 0; i < sections.size(); ++i)
            {
                expected = general[i].process (expected, LaneTransposedSection::Coefficients::of (sections[i]));
                actual = unitLead[i].process (actual, UnitLead::Coefficients::of (sections[i]));
            }
            ASSERT_NEAR (actual.lane0(), expected.lane0(), 1e-13 * (1.0 + std::abs (expected.lane0()))) << n;
            ASSERT_NEAR (actual.lane1(), expected.lane1(), 1e-13 * (1.0 + std::abs (expected.lane1()))) << n;
        }
    }
} // namespace
} // namespace tessaline
