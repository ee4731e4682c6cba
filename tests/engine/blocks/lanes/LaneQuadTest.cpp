#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/LaneTestValues.h"

namespace tessaline
{
namespace
{
    /** The same bits, or both NaN: with two NaN operands which one's sign and payload come through
        is the processor's choice (and the compiler's order of a commutative operation's operands). */
    bool sameBits (double a, double b)
    {
        return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b));
    }

    using test::awkwardValues;

    template <typename Quad>
    LaneQuadValues valuesOf (const Quad& q)
    {
        LaneQuadValues v;
        q.store (v.lanes);
        return v;
    }

    // Every operation of a quad form against the scalar expression it stands for, on every pair of
    // awkward values in every lane: signed zeros, subnormals, infinities and NaN in either argument.
    template <typename Quad>
    void expectEveryOperationMatchesItsScalarForm()
    {
        for (const auto a : awkwardValues())
            for (const auto b : awkwardValues())
            {
                const double xs[4] { a, b, -a, 0.5 * b };
                const double ys[4] { b, a, 0.5 * b, -a };
                const auto x = Quad::load (xs);
                const auto y = Quad::load (ys);

                struct Case
                {
                    LaneQuadValues lanes;
                    double (*scalar) (double, double);
                    const char* name;
                };
                const Case cases[] {
                    { valuesOf (x + y), [] (double p, double q) { return p + q; }, "+" },
                    { valuesOf (x - y), [] (double p, double q) { return p - q; }, "-" },
                    { valuesOf (x * y), [] (double p, double q) { return p * q; }, "*" },
                    { valuesOf (x / y), [] (double p, double q) { return p / q; }, "/" },
                    { valuesOf (max (x, y)), [] (double p, double q) { return std::max (p, q); }, "max" },
                    { valuesOf (min (x, y)), [] (double p, double q) { return std::min (p, q); }, "min" },
                    { valuesOf (abs (x)), [] (double p, double) { return std::fabs (p); }, "abs" },
                    { valuesOf (selectLess (x, y, Quad::both (1.0), Quad::both (2.0))), [] (double p, double q) { return p < q ? 1.0 : 2.0; }, "selectLess" },
                    { valuesOf (whereLess (x, y, x)), [] (double p, double q) { return p < q ? p : 0.0; }, "whereLess" },
                    { valuesOf (whereNotLess (x, y, y)), [] (double p, double q) { return p < q ? 0.0 : q; }, "whereNotLess" },
                };

                for (const auto& c : cases)
                    for (int lane = 0; lane < 4; ++lane)
                        EXPECT_TRUE (sameBits (c.lanes.lanes[lane], c.scalar (xs[lane], ys[lane])))
                            << c.name << " lane " << lane << " of " << xs[lane] << ", " << ys[lane];

                // anyLess in each lane alone as well as over all four.
                bool anyLane = false;
                for (int lane = 0; lane < 4; ++lane)
                {
                    double alone[4] { 0.0, 0.0, 0.0, 0.0 };
                    alone[lane] = xs[lane];
                    double others[4] { 0.0, 0.0, 0.0, 0.0 };
                    others[lane] = ys[lane];
                    EXPECT_EQ (anyLess (Quad::load (alone), Quad::load (others)), xs[lane] < ys[lane]) << "anyLess lane " << lane;
                    anyLane |= xs[lane] < ys[lane];
                }
                EXPECT_EQ (anyLess (x, y), anyLane);
            }
    }

    template <typename Quad>
    void expectPairsMoveAsDocumented()
    {
        LaneQuadValues in { { 1.0, -2.0, 3.5, -0.0 } };
        const auto q = Quad::load (in);
        EXPECT_EQ (valuesOf (q).lanes[3], -0.0);
        const auto swapped = valuesOf (swapPairs (q));
        const auto firstTwice = valuesOf (firstPairTwice (q));
        const auto swappedWithin = valuesOf (swapWithinPairs (q));
        const auto eachFirstTwice = valuesOf (firstOfEachPairTwice (q));
        const double expectedSwapped[4] { 3.5, -0.0, 1.0, -2.0 };
        const double expectedFirstTwice[4] { 1.0, -2.0, 1.0, -2.0 };
        const double expectedSwappedWithin[4] { -2.0, 1.0, -0.0, 3.5 };
        const double expectedEachFirstTwice[4] { 1.0, 1.0, 3.5, 3.5 };
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_TRUE (sameBits (swapped.lanes[lane], expectedSwapped[lane])) << lane;
            EXPECT_TRUE (sameBits (firstTwice.lanes[lane], expectedFirstTwice[lane])) << lane;
            EXPECT_TRUE (sameBits (swappedWithin.lanes[lane], expectedSwappedWithin[lane])) << lane;
            EXPECT_TRUE (sameBits (eachFirstTwice.lanes[lane], expectedEachFirstTwice[lane])) << lane;
            EXPECT_EQ (valuesOf (Quad::both (4.0)).lanes[lane], 4.0);
        }

        // Two quads' lanes interleaved: the first lanes of their pairs, then the second lanes.
        const auto other = Quad::load (LaneQuadValues { { 5.0, 6.0, 7.0, -8.0 } });
        const auto firstLanes = valuesOf (firstLanesOf (q, other));
        const auto secondLanes = valuesOf (secondLanesOf (q, other));
        const double expectedFirstLanes[4] { 1.0, 5.0, 3.5, 7.0 };
        const double expectedSecondLanes[4] { -2.0, 6.0, -0.0, -8.0 };
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_TRUE (sameBits (firstLanes.lanes[lane], expectedFirstLanes[lane])) << lane;
            EXPECT_TRUE (sameBits (secondLanes.lanes[lane], expectedSecondLanes[lane])) << lane;
        }

        // Through the vector form, as a lane section takes and gives them, and back.
        const auto roundTrip = valuesOf (fromLaneQuad<Quad> (asLaneQuad (q)));
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_TRUE (sameBits (roundTrip.lanes[lane], in.lanes[lane])) << lane;
        EXPECT_EQ (asLaneQuad (q).second().lane0(), 3.5);

        // The pairs apart and together again, as first(), second() and of give them.
        const auto lower = lowerPair (q), upper = upperPair (q);
        const auto joined = valuesOf (quadOfPairs<Quad> (upper, lower));
        EXPECT_TRUE (sameBits (lower.lane0(), 1.0) && sameBits (lower.lane1(), -2.0));
        EXPECT_TRUE (sameBits (upper.lane0(), 3.5) && sameBits (upper.lane1(), -0.0));
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_TRUE (sameBits (joined.lanes[lane], expectedSwapped[lane])) << lane;
    }

    // Both forms. Compiled here for the baseline, the vector form's comparisons come apart lane by
    // lane: their results are the ones the processor's vector operations give, which the band compressor
    // pair checks again in its wide form.
    TEST (LaneQuad, EveryOperationMatchesItsScalarFormBitForBit)
    {
        expectEveryOperationMatchesItsScalarForm<LaneQuad>();
        expectPairsMoveAsDocumented<LaneQuad>();
        expectEveryOperationMatchesItsScalarForm<SplitLaneQuad>();
        expectPairsMoveAsDocumented<SplitLaneQuad>();
    }

    TEST (LaneQuad, StoredStateWordsThatAreNotFiniteAreClearedOneByOne)
    {
        LaneQuadValues words { { 1e-300, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(), -4.0 } };
        words.clearIfNotFinite();
        EXPECT_EQ (words.lanes[0], 1e-300);
        EXPECT_EQ (words.lanes[1], 0.0);
        EXPECT_EQ (words.lanes[2], 0.0);
        EXPECT_EQ (words.lanes[3], -4.0);
    }
} // namespace
} // namespace tessaline
