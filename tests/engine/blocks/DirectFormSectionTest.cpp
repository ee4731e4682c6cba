#include <gtest/gtest.h>

#include "engine/blocks/DirectFormSection.h"
#include "engine/stages/SteadyToneSupport.h"

namespace tessaline
{
namespace
{
    TEST (DirectFormSection, RunsThePrintedFormsBitForBit)
    {
        // w = g x - a1 w1 - a2 w2 with the numerator of each kind written out.
        struct Case
        {
            DirectFormCoefficients c;
            double (*output) (double w, double w1, double w2);
        };
        const Case cases[] = {
            { DirectFormCoefficients::lowPass (0.1, -1.5, 0.6), [] (double w, double w1, double w2) { return w + 2 * w1 + w2; } },
            { DirectFormCoefficients::highPass (0.9, -1.5, 0.6), [] (double w, double w1, double w2) { return w - 2 * w1 + w2; } },
            { DirectFormCoefficients::elliptic (0.7, 0.3, 0.5, 1.3), [] (double w, double w1, double w2) { return w + 1.3 * w1 + w2; } },
            { DirectFormCoefficients { 0.33, 1.12, 0.34, 0.0, -1.0 }, [] (double w, double, double w2) { return w - w2; } },
        };
        const double x[] = { 1.0, -0.5, 0.25, 3.0, 0.0, -1e-3 };

        for (const auto& c : cases)
        {
            DirectFormSection section;
            double w1 = 0.0, w2 = 0.0;
            for (const auto v : x)
            {
                const auto w = c.c.g * v - c.c.a1 * w1 - c.c.a2 * w2;
                EXPECT_EQ (section.process (v, c.c), c.output (w, w1, w2));
                w2 = w1;
                w1 = w;
            }
        }
    }

    TEST (DirectFormSection, ButterworthSectionsAreHalfPowerAtTheirCornerAndACascadeRunsInOrder)
    {
        const auto lowPass150 = DirectFormCoefficients::lowPass (9.50600294492291e-05, -1.97223372919527, 0.972613969313063);
        const auto highPass170 = DirectFormCoefficients::highPass (0.984387933782528, -1.96853211609978, 0.96901961903033);

        DirectFormSection low, high;
        EXPECT_NEAR (test::steadyGainDb (150.0, [&] (double x) { return low.process (x, lowPass150); }, 48000, 48000), -3.01, 0.02);
        EXPECT_NEAR (test::steadyGainDb (170.0, [&] (double x) { return high.process (x, highPass170); }, 48000, 48000), -3.01, 0.02);

        // Two sections in a cascade: the second's g acts on the first's output.
        DirectFormCascade<2> cascade;
        DirectFormSection first, second;
        const DirectFormCascade<2>::Coefficients both { lowPass150, highPass170 };
        for (int n = 0; n < 100; ++n)
        {
            const auto x = test::toneSample (1000.0, n);
            EXPECT_EQ (cascade.process (x, both), second.process (first.process (x, lowPass150), highPass170));
        }
        cascade.reset();
        first.reset();
        second.reset();
        EXPECT_EQ (cascade.process (1.0, both), second.process (first.process (1.0, lowPass150), highPass170));
    }
} // namespace
} // namespace tessaline
