#include <gtest/gtest.h>

#include <cmath>

#include "engine/blocks/filters/OnePoleSection.h"
#include "engine/ToneSupport.h"

namespace tessaline
{
namespace
{    constexpr double sampleRate = 48000.0;

    constexpr OnePoleCoefficients smoother1Hz { 6.54455636411128e-05, 0.999869108872718 };
    constexpr double a1At1600Hz = -0.809784033195007;

    /** Steady-state power gain of a unit sine at `frequency`, in dB, over one second after the section
        has settled (a whole number of periods for the frequencies used here). */
    template <typename Process>
    double gainDb (double frequency, Process process)
    {
        const int settle = 48000, measure = 48000;
        double energy = 0.0;
        for (int n = 0; n < settle + measure; ++n)
        {
            const auto y = process (test::toneSample (frequency, n));
            if (n >= settle)
                energy += y * y;
        }
        return 10.0 * std::log10 (energy / measure / 0.5);
    }

    TEST (OnePoleSection, RunsTheBilinearFormSampleBySample)
    {
        OnePoleSection lowPass, highPass;
        const OnePoleCoefficients c { 0.25, 0.5 };
        const double x[] = { 1.0, 0.0, -2.0, 0.5 };

        double w1 = 0.0;
        for (const auto v : x)
        {
            const auto w = 0.25 * v + 0.5 * w1;
            EXPECT_EQ (lowPass.lowPass (v, c), w + w1);
            EXPECT_EQ (highPass.highPass (v, c), w - w1);
            w1 = w;
        }

        lowPass.reset();
        EXPECT_EQ (lowPass.state(), 0.0);
    }

    TEST (OnePoleSection, UnityAtDcAndHalfPowerAtTheCutOff)
    {
        // A smoother settles on a constant input exactly where it started from: unity gain at DC.
        OnePoleSection smoother;
        double y = 0.0;
        for (int n = 0; n < 10 * 48000; ++n)
            y = smoother.lowPass (0.7, smoother1Hz);
        EXPECT_NEAR (y, 0.7, 1e-9);

        const auto lowPass = OnePoleCoefficients::lowPassFromA1 (a1At1600Hz);
        const auto highPass = OnePoleCoefficients::highPassFromA1 (a1At1600Hz);
        OnePoleSection lp, hp;
        EXPECT_NEAR (gainDb (1600.0, [&] (double x) { return lp.lowPass (x, lowPass); }), -3.0103, 0.001);
        EXPECT_NEAR (gainDb (1600.0, [&] (double x) { return hp.highPass (x, highPass); }), -3.0103, 0.001);

        OnePoleSection dcBlocked;
        for (int n = 0; n < 48000; ++n)
            y = dcBlocked.highPass (1.0, highPass);
        EXPECT_NEAR (y, 0.0, 1e-12);
    }

    TEST (OnePoleSection, TheA1FormMatchesItsWrittenDifferenceEquation)
    {
        // w = ((1 + a1) / 2) x - a1 w1 for the low-pass and ((1 - a1) / 2) x - a1 w1 for the high-pass.
        constexpr double a1 = -0.986994962681551;
        OnePoleSection lp, hp;
        double lw1 = 0.0, hw1 = 0.0;
        for (const double x : { 1.0, 0.5, -0.25, 0.0, 0.125 })
        {
            const auto lw = ((1.0 + a1) / 2.0) * x - a1 * lw1;
            const auto hw = ((1.0 - a1) / 2.0) * x - a1 * hw1;
            EXPECT_EQ (lp.lowPass (x, OnePoleCoefficients::lowPassFromA1 (a1)), lw + lw1);
            EXPECT_EQ (hp.highPass (x, OnePoleCoefficients::highPassFromA1 (a1)), hw - hw1);
            lw1 = lw;
            hw1 = hw;
        }
    }
} // namespace
} // namespace tessaline
