#include <gtest/gtest.h>

#include "engine/blocks/filters/CrossoverFilter.h"
#include "engine/blocks/filters/LaneCrossoverSplits.h"
#include "engine/blocks/SectionTestSupport.h"

namespace tessaline
{
namespace
{
    LanePair inputAt (int n)
    {
        return LanePair::of (test::testInput (n, 0), test::testInput (n, 1));
    }

    /** Bands within tolerance of the object's, for test input of amplitude about 1. */
    template <typename Bands, typename LaneBands>
    void expectSameBands (const Bands& expected, const LaneBands& actual, int n, double tolerance)
    {
        for (std::size_t band = 0; band < expected.size(); ++band)
        {
            ASSERT_NEAR (actual[band].lane0(), expected[band][0], tolerance) << "band " << band << " sample " << n;
            ASSERT_NEAR (actual[band].lane1(), expected[band][1], tolerance) << "band " << band << " sample " << n;
        }
    }

    TEST (LaneCrossoverSplits, RunOnlyLinkwitzRileyPointsOfTheirOrder)
    {
        // Order 0 passes both bands unchanged: identity sections, which the three-band point runs as
        // well (the split itself takes order 2 at its lower point). The five-band lanes run only second-order Butterworth sections, whose numerator ends
        // are equal.
        for (const auto order : { 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0, 0.0 })
        {
            CrossoverSections point;
            designCrossoverSections (1000.0, order, modelRate, point);
            EXPECT_EQ (LaneThreeBandSplit::Point::fits (point), order == 0.0 || order == 2.0) << order;
            EXPECT_EQ (LaneFiveBandSplit::Point::fits (point), order == 4.0) << order;
        }
    }

    TEST (LaneCrossoverSplits, ThreeBandsAreTheFilterObjectsBands)
    {
        struct Case
        {
            double low, high, order;
        };
        const Case cases[] = { { 1500.0, 5000.0, 2.0 }, { 200.0, 3000.0, 2.0 } };

        for (const auto& c : cases)
        {
            CrossoverFilter<2> object;
            object.setUp ({ c.low, c.high }, { c.order, c.order });
            LaneThreeBandSplit split;
            split.setUp (object.getDesign().sections);

            for (int n = 0; n < 4000; ++n)
            {
                CrossoverFilter<2>::Bands expected;
                object.processSample ({ inputAt (n).lane0(), inputAt (n).lane1() }, expected);
                expectSameBands (expected, split.process (inputAt (n)), n, 1e-12);
            }
        }
    }

    TEST (LaneCrossoverSplits, FiveBandsFollowTheFilterObjectThroughADesignSwitch)
    {
        // The object is handed a new highest crossover and redesigns with its states running on;
        // the lane split switches design at the same sample. Its all-pass sections round their own
        // way, but a switch must bring the object's transient, not a different one (which would
        // differ by up to 0.1 here).
        const auto designOf = [] (double highest)
        {
            CrossoverFilter<4> object;
            object.setUp ({ 180.0, 650.0, 3500.0, highest }, { 4.0, 4.0, 4.0, 4.0 });
            return LaneFiveBandSplit::Design::of (object.getDesign().sections);
        };
        const auto lower = designOf (10000.0), upper = designOf (13000.0);

        CrossoverFilter<4> object;
        object.setUp ({ 180.0, 650.0, 3500.0, 10000.0 }, { 4.0, 4.0, 4.0, 4.0 });
        LaneFiveBandSplit split;

        for (int n = 0; n < 6000; ++n)
        {
            const auto useUpper = n >= 2000 && n < 4000;
            object.setCrossoverFrequency (4, useUpper ? 13000.0 : 10000.0);
            CrossoverFilter<4>::Bands expected;
            object.processSample ({ inputAt (n).lane0(), inputAt (n).lane1() }, expected);
            expectSameBands (expected, split.process (inputAt (n), useUpper ? upper : lower), n, 1e-12);
        }
    }
} // namespace
} // namespace tessaline
