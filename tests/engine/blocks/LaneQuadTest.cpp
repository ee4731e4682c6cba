#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/blocks/LaneQuad.h"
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
        q.store (v);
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
                const auto x = Quad::of (xs[0], xs[1], xs[2], xs[3]);
                const auto y = Quad::of (ys[0], ys[1], ys[2], ys[3]);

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
                    { valuesOf (selectLess (x, y, Quad::all (1.0), Quad::all (2.0))), [] (double p, double q) { return p < q ? 1.0 : 2.0; }, "selectLess" },
                    { valuesOf (whereLess (x, y, x)), [] (double p, double q) { return p < q ? p : 0.0; }, "whereLess" },
                    { valuesOf (whereNotLess (x, y, y)), [] (double p, double q) { return p < q ? 0.0 : q; }, "whereNotLess" },
                };

                for (const auto& c : cases)
                    for (int lane = 0; lane < 4; ++lane)
                        EXPECT_TRUE (sameBits (c.lanes.lanes[lane], c.scalar (xs[lane], ys[lane])))
                            << c.name << " lane " << lane << " of " << xs[lane] << ", " << ys[lane];
            }
    }

    template <typename Quad>
    void expectHalvesMoveAsDocumented()
    {
        LaneQuadValues in { { 1.0, -2.0, 3.5, -0.0 } };
        const auto q = Quad::load (in);
        EXPECT_EQ (valuesOf (q).lanes[3], -0.0);
        const auto swapped = valuesOf (swapHalves (q));
        const auto lowTwice = valuesOf (lowHalfTwice (q));
        const double expectedSwapped[4] { 3.5, -0.0, 1.0, -2.0 };
        const double expectedLowTwice[4] { 1.0, -2.0, 1.0, -2.0 };
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_TRUE (sameBits (swapped.lanes[lane], expectedSwapped[lane])) << lane;
            EXPECT_TRUE (sameBits (lowTwice.lanes[lane], expectedLowTwice[lane])) << lane;
            EXPECT_EQ (valuesOf (Quad::all (4.0)).lanes[lane], 4.0);
        }
    }

    TEST (LaneQuad, EveryOperationMatchesItsScalarFormBitForBit)
    {
        expectEveryOperationMatchesItsScalarForm<LaneQuad>();
        expectHalvesMoveAsDocumented<LaneQuad>();
    }

#if TESSALINE_HAS_WIDE_LANES
    // Compiled here for the baseline, the wide form is taken apart lane by lane: the results are the
    // ones the processor's 256-bit operations give (those are checked through the band compressors).
    TEST (WideLaneQuad, EveryOperationMatchesItsScalarFormBitForBit)
    {
        expectEveryOperationMatchesItsScalarForm<WideLaneQuad>();
        expectHalvesMoveAsDocumented<WideLaneQuad>();
    }
#endif
} // namespace
} // namespace tessaline
