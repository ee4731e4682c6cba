#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/blocks/OnePoleLanes.h"

namespace tessaline
{
namespace
{
    bool sameBits (double a, double b)
    {
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    // Each lane is its own OnePoleSection, low-pass and high-pass, on two different signals that
    // include a step, silence and values small enough to leave subnormal states behind.
    TEST (OnePoleLanes, EachLaneIsItsOwnSectionBitForBit)
    {
        const OnePoleCoefficients lowPass { 0.0065, 0.987 };
        const OnePoleCoefficients highPass { 0.9935, 0.987 };
        OnePoleLanes lanesLow, lanesHigh;
        OnePoleSection low[2], high[2];
        for (int n = 0; n < 20000; ++n)
        {
            const double x[2] { n < 5000 ? std::sin (0.01 * n) : 0.0, n < 200 ? 1.0 : (n < 9000 ? 1e-300 : 0.0) };
            const auto y = lanesLow.lowPass (LanePair::load (x), lowPass);
            const auto z = lanesHigh.highPass (LanePair::load (x), highPass);
            for (int c = 0; c < 2; ++c)
            {
                ASSERT_TRUE (sameBits (c == 0 ? y.lane0() : y.lane1(), low[c].lowPass (x[c], lowPass))) << n;
                ASSERT_TRUE (sameBits (c == 0 ? z.lane0() : z.lane1(), high[c].highPass (x[c], highPass))) << n;
            }
        }
    }
} // namespace
} // namespace tessaline
