/*
 * Checks a single direct-form section: the lowPass and highPass forms settle to DC gains of one
 * and zero, and process runs w = g·x − a1·w1 − a2·w2, y = w + b1·w1 + w2 exactly, with reset
 * clearing the state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/blocks/DirectFormSection.h"

namespace tessaline
{
namespace
{
    TEST (DirectFormSection, LowAndHighPassFormsHaveTheirDcGains)
    {
        // The 90 Hz low-pass and the 130 Hz high-pass of the band analysis.
        constexpr auto lowPass = DirectFormCoefficients::lowPass (3.44942434952663e-05, -1.98815030918254, 0.988288286156518);
        constexpr auto highPass = DirectFormCoefficients::highPass (0.988039294214467, -1.97593552482925, 0.97622165202862);

        DirectFormSection low, high;
        double yLow = 0.0, yHigh = 0.0;
        // 48000 samples of a unit step give the recursion time to settle, so the last output is
        // taken as the DC gain.
        for (int n = 0; n < 48000; ++n)
        {
            yLow = low.process (1.0, lowPass);
            yHigh = high.process (1.0, highPass);
        }
        EXPECT_NEAR (yLow, 1.0, 1e-6);
        EXPECT_NEAR (yHigh, 0.0, 1e-9);
    }

    TEST (DirectFormSection, RunsTheDirectFormTwoRecursion)
    {
        constexpr DirectFormCoefficients c { 1.15798906084684, 0.997459372505292, 0.775215980077005, 1.65569072289134 };
        DirectFormSection section;
        double w1 = 0.0, w2 = 0.0;
        for (int n = 0; n < 64; ++n)
        {
            const auto x = std::sin (0.3 * n);
            const auto w = c.g * x - c.a1 * w1 - c.a2 * w2;
            // The numerator weights the intermediate values by 1, b1 and 1, so b1 is its only free
            // coefficient.
            const auto expected = w + c.b1 * w1 + w2;
            w2 = w1;
            w1 = w;
            ASSERT_EQ (section.process (x, c), expected) << n;
        }
        // After reset, a zero input must give exactly zero, which holds only if no state survives.
        section.reset();
        EXPECT_EQ (section.process (0.0, c), 0.0);
    }
} // namespace
} // namespace tessaline
