/*
 * Tests the scalar direct-form sections. The high- and low-pass forms are checked against their
 * written-out recursions, and the general four-coefficient form against its recursion and after a
 * reset. A two-section cascade and a first-order all-pass are driven by steady tones and their
 * sine fits compared with their computed responses. The low- and high-pass forms are also driven
 * by a unit step to check their DC gains.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/SectionResponse.h"

namespace tessaline
{
namespace
{
    using namespace test;

    TEST (DirectFormSection, HighAndLowPassAreTheirWrittenOutEquations)
    {
        const auto hp = DirectFormCoefficients::highPass (0.9, -1.8, 0.81);
        const auto lp = DirectFormCoefficients::lowPass (0.1, -0.5, 0.25);
        DirectFormSection high, low;
        double hw1 = 0.0, hw2 = 0.0, lw1 = 0.0, lw2 = 0.0;

        for (const double x : { 1.0, -0.25, 0.0, 3.0, 1e-3, -2.0 })
        {
            // The coefficients are written as literals: subtracting a1 = -1.8 adds 1.8 times the
            // older state, and the high-pass numerator is 1, -2, 1.
            const auto hw = 0.9 * x - -1.8 * hw1 - 0.81 * hw2;
            EXPECT_EQ (high.process (x, hp), hw - 2.0 * hw1 + hw2);
            hw2 = hw1;
            hw1 = hw;

            const auto lw = 0.1 * x - -0.5 * lw1 - 0.25 * lw2;
            // The low-pass numerator is 1, 2, 1, so the same states are added rather than
            // differenced.
            EXPECT_EQ (low.process (x, lp), lw + 2.0 * lw1 + lw2);
            lw2 = lw1;
            lw1 = lw;
        }

        high.reset();
        // After reset both states are zero, so the first output is g * x alone: 0.9 * 1 = 0.9.
        EXPECT_EQ (high.process (1.0, hp), 0.9);
    }

    TEST (DirectFormSection, CascadeMatchesItsComputedResponse)
    {
        // A 100 Hz Butterworth high-pass followed by a 2 kHz one, measured with a sine.
        const DirectFormCascade<2>::Coefficients sections { DirectFormCoefficients::highPass (0.990786697940427, -1.98148850914457, 0.981658282617134),
                                                            DirectFormCoefficients::lowPass (0.0146003379, -1.6329931618, 0.6913945135) };
        // 50 Hz lies below the high-pass corner, 300 and 1000 Hz between the two corners, 4000 Hz
        // above the low-pass corner.
        for (const double frequency : { 50.0, 300.0, 1000.0, 4000.0 })
        {
            DirectFormCascade<2> cascade;
            std::vector<double> y (48000);
            for (int n = 0; n < (int) y.size(); ++n)
                y[(size_t) n] = cascade.process (test::toneSample (frequency, n), sections);

            // Fitting the second half of the 48000 samples leaves the first half for the start-up
            // transient to die away.
            const auto fit = fitSine ([&] (int n) { return y[(size_t) n]; }, frequency, 24000, 24000);
            EXPECT_NEAR (toDb (fit.amplitude), magnitudeDb (response (sections, frequency)), 0.01) << frequency;
        }
    }

    TEST (FirstOrderAllPass, KeepsTheLevelAndShiftsThePhaseAsItsTransferFunction)
    {
        constexpr double c = 0.5;
        for (const double frequency : { 1000.0, 12000.0 })
        {
            FirstOrderAllPass allPass;
            std::vector<double> y (48000);
            for (int n = 0; n < (int) y.size(); ++n)
                y[(size_t) n] = allPass.process (test::toneSample (frequency, n), c);

            // z1 is the unit delay at this frequency, so (c + z1) / (1 + c z1) is the all-pass
            // response; for a real c its magnitude is 1.
            const auto z1 = unitDelay (frequency);
            const auto expected = (c + z1) / (1.0 + c * z1);
            const auto fit = fitSine ([&] (int n) { return y[(size_t) n]; }, frequency, 24000, 24000);
            EXPECT_NEAR (fit.amplitude, 1.0, 1e-6);
            // std::remainder wraps the phase difference into [-pi, pi], so a difference of a whole
            // turn counts as zero.
            EXPECT_NEAR (std::remainder (fit.phase - std::arg (expected), 2.0 * pi), 0.0, 1e-6) << frequency;
        }
    }

    TEST (DirectFormSection, LowAndHighPassFormsHaveTheirDcGains)
    {
        // The 90 Hz low-pass and the 130 Hz high-pass of the band analysis.
        constexpr auto lowPass = DirectFormCoefficients::lowPass (3.44942434952663e-05, -1.98815030918254, 0.988288286156518);
        constexpr auto highPass = DirectFormCoefficients::highPass (0.988039294214467, -1.97593552482925, 0.97622165202862);

        DirectFormSection low, high;
        double yLow = 0.0, yHigh = 0.0;
        // A unit step for 48000 samples: the poles sit close to 1, so the outputs need many
        // samples to settle at their DC gains.
        for (int n = 0; n < 48000; ++n)
        {
            yLow = low.process (1.0, lowPass);
            yHigh = high.process (1.0, highPass);
        }
        EXPECT_NEAR (yLow, 1.0, 1e-6);
        // The high-pass numerator sums to 1 - 2 + 1 = 0 at DC, so its output decays towards zero
        // and is held to a tighter tolerance.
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
            // The numerator's outer taps are 1, so only b1 scales a state; the reference then
            // shifts the states as the section must.
            const auto expected = w + c.b1 * w1 + w2;
            w2 = w1;
            w1 = w;
            ASSERT_EQ (section.process (x, c), expected) << n;
        }
        section.reset();
        // A zero input after reset must give exactly zero; any state left from the 64 samples
        // would show here.
        EXPECT_EQ (section.process (0.0, c), 0.0);
    }
} // namespace
} // namespace tessaline
