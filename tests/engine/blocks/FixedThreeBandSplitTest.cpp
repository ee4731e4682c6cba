/*
 * Checks that a FixedThreeBandSplit, set up from a two-split CrossoverFilter's design, gives
 * exactly the same three bands in both channels as that filter object itself, sample by sample.
 * The check runs for several split frequencies and orders.
 */
#include <gtest/gtest.h>

#include "engine/blocks/FixedThreeBandSplit.h"
#include "engine/blocks/SectionTestSupport.h"

namespace tessaline
{
namespace
{
    TEST (FixedThreeBandSplit, GivesExactlyTheFilterObjectsBands)
    {
        struct Case
        {
            double low, high, lowOrder, highOrder;
        };
        // The last case gives the splits in descending frequency, so the split must handle that
        // order the same way the filter object does.
        const Case cases[] = { { 1500.0, 5000.0, 2.0, 2.0 }, { 200.0, 3000.0, 4.0, 3.0 }, { 5000.0, 1500.0, 8.0, 1.0 } };

        for (const auto& c : cases)
            {
                CrossoverFilter<2> object;
                object.setUp ({ c.low, c.high }, { c.lowOrder, c.highOrder });
                FixedThreeBandSplit split;
                split.setUp (object.getDesign());

                for (int n = 0; n < 4000; ++n)
                {
                    const CrossoverFilter<2>::Pair x { test::testInput (n, 0), test::testInput (n, 1) };
                    CrossoverFilter<2>::Bands expected, actual;
                    object.processSample (x, expected);
                    split.processSample (x, actual);
                    // Exact equality: the split must run the same arithmetic as the object, not
                    // merely an equivalent filter.
                    for (std::size_t band = 0; band < 3; ++band)
                        for (std::size_t channel = 0; channel < 2; ++channel)
                            ASSERT_EQ (actual[band][channel], expected[band][channel])
                                << c.low << "/" << c.high << " band " << band << " sample " << n;
                }
            }
    }
} // namespace
} // namespace tessaline
