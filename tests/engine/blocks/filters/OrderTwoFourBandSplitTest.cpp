/*
 * Checks that OrderTwoFourBandSplit gives, sample by sample, the four bands a three-crossover
 * CrossoverFilter gives for the same stereo input. The split takes its coefficients from the
 * filter object's design, first after setUp and again after each redesign, so both run the same
 * design while keeping their own states. The comparison runs in the baseline and the wide form,
 * and the form's agreement sets how closely bands must match. A second test checks that runs
 * accepts only designs whose crossover orders are all two.
 */
#include <gtest/gtest.h>

#include "engine/blocks/BitPattern.h"
#include "engine/blocks/filters/CrossoverFilter.h"
#include "engine/FormAgreement.h"
#include "engine/blocks/filters/OrderTwoFourBandSplit.h"
#include "engine/blocks/SectionTestSupport.h"

namespace tessaline
{
namespace
{
    TEST (OrderTwoFourBandSplit, GivesExactlyTheFilterObjectsBandsThroughRedesigns)
    {
        // Frequency sets the split moves between while both run on, the second out of order.
        const std::array<CrossoverFilter<3>::Values, 3> frequencies { { { 165.0, 825.0, 5500.0 }, { 1600.0, 90.0, 4500.0 },
                                                                         { 180.0, 908.0, 7500.0 } } };
        const CrossoverFilter<3>::Values orders { 2.0, 2.0, 2.0 };

        // Bit for bit in the baseline form; in the wide form the two fuse different products.
        for (const auto wide : { false, true })
        {
            const test::FormForScope form { wide };
            CrossoverFilter<3> object;
            object.setUp (frequencies[0], orders);
            OrderTwoFourBandSplit split;
            // The split takes a design only after runs has accepted it.
            ASSERT_TRUE (OrderTwoFourBandSplit::runs (object.getDesign()));
            split.takeDesign (object.getDesign());

            for (int n = 0; n < 3000; ++n)
            {
                // Redesigns at n = 1000 and n = 2000 use frequencies[1] and frequencies[2]; n = 0
                // is skipped because setUp already used frequencies[0].
                if (n % 1000 == 0 && n > 0)
                {
                    const auto& f = frequencies[(std::size_t) n / 1000];
                    // Slots are numbered from 1, while the values array is indexed from 0.
                    for (int slot = 1; slot <= 3; ++slot)
                        object.setCrossoverFrequency (slot, f[(std::size_t) slot - 1]);
                    object.updateDesign();
                    ASSERT_TRUE (OrderTwoFourBandSplit::runs (object.getDesign()));
                    // The split takes the new design on the same sample as the object, so both
                    // switch coefficients together.
                    split.takeDesign (object.getDesign());
                }

                const CrossoverFilter<3>::Pair x { test::testInput (n, 0), test::testInput (n, 1) };
                CrossoverFilter<3>::Bands expected;
                std::array<LanePair, 4> actual;
                test::inRunningForm ([&] (auto)
                {
                    object.processSample (x, expected);
                    actual = split.process (LanePair::of (x[0], x[1]));
                });
                for (std::size_t band = 0; band < 4; ++band)
                {
                    ASSERT_TRUE (test::agree (actual[band].lane0(), expected[band][0], form.agreement())) << "band " << band << " sample " << n;
                    ASSERT_TRUE (test::agree (actual[band].lane1(), expected[band][1], form.agreement())) << "band " << band << " sample " << n;
                }
            }
        }
    }

    TEST (OrderTwoFourBandSplit, RunsOnlyDesignsOfOrderTwoThroughout)
    {
        struct Case
        {
            CrossoverFilter<3>::Values orders;
            bool runs;
        };
        // Only the all-two case runs; a single order of 4, 1 or 3 in any slot rejects the design.
        const Case cases[] = { { { 2.0, 2.0, 2.0 }, true }, { { 2.0, 4.0, 2.0 }, false }, { { 1.0, 2.0, 2.0 }, false }, { { 2.0, 2.0, 3.0 }, false } };
        for (const auto& c : cases)
        {
            CrossoverFilter<3> object;
            object.setUp ({ 165.0, 825.0, 5500.0 }, c.orders);
            EXPECT_EQ (OrderTwoFourBandSplit::runs (object.getDesign()), c.runs) << c.orders[0] << c.orders[1] << c.orders[2];
        }
    }
} // namespace
} // namespace tessaline
