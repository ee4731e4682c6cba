// The chain runs its wide form wherever the processor has AVX2 and fused multiply-add; the baseline form
// runs everywhere else. The fused form rounds each product with its sum once instead of twice, so the
// two agree to within the golden check's tolerance rather than to the last bit; every decision (gate,
// presence) must still come out the same, so that a recording of the chain made on one machine holds on
// every other.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <memory>

#include "engine/EngineTestSignals.h"
#include "engine/ProcessingModel.h"
#include "engine/SyntheticMusic.h"
#include "engine/blocks/lanes/InstructionSet.h"

namespace tessaline
{
namespace
{
    // The golden check's tolerance, on values of up to 1 and relative above.
    constexpr double tolerance = 1e-7;

    // The stereo spread is a ratio of two slow followers of the side and mid levels, so a different
    // rounding moves it relatively further (5e-8 here on Linux, 1e-7 under Windows' C library); it
    // reaches the audio only through the leveller's smoothed width, and the output agrees 30 times
    // closer than that.
    constexpr double spreadTolerance = 1e-6;
    constexpr std::size_t stereoSpread = 7; // its place in the list of signals below

    double differenceOf (double a, double b)
    {
        return std::abs (a - b) / std::max (1.0, std::abs (b));
    }

    double differenceOf (const StereoPair& a, const StereoPair& b)
    {
        return std::max (differenceOf (a.left, b.left), differenceOf (a.right, b.right));
    }

    TEST (ChainInstructionSets, TheWideAndBaselineFormsOfTheChainAgreeWithinTheGoldenTolerance)
    {
        if (! wideFormsAvailable())
            GTEST_SKIP() << "this processor has no AVX2 with fused multiply-add";

        // Music pushed hot enough for the clippers and the limiter, then quiet, with the switches and
        // the 60-second window moving: each sample through one model in the wide forms and through
        // another in the baseline forms.
        auto wide = std::make_unique<ProcessingModel>(), baseline = std::make_unique<ProcessingModel>();
        TunableParameters parameters;
        test::setParameterDefaults (parameters);
        wide->initialise();
        baseline->initialise();

        test::SyntheticMusic music;
        static constexpr const char* signalNames[] { "output", "levelled pair", "processed pair", "conditioned input", "l2r2",
                                                     "gate values", "limiter divisor", "stereo spread" };
        double largest[std::size (signalNames)] {};
        for (int n = 0; n < 3 * 48000; ++n)
        {
            const auto second = n / 48000;
            parameters.tessalineBass.store (second == 1 ? 1.0 : 0.0);
            parameters.gateToZero.store (second == 2 ? 0.0 : 1.0);
            parameters.sixtySecondWindow.store (second == 2 ? 1.0 : 0.0);
            parameters.monoBass.store (second == 1 ? 1.0 : 0.0);

            double left, right;
            music.next (left, right);
            const auto gain = n % 48000 < 36000 ? 4.0 : 0.01;
            wide->inputLeft = baseline->inputLeft = gain * left;
            wide->inputRight = baseline->inputRight = gain * right;

            enableWideForms (true);
            wide->step (parameters);
            enableWideForms (false);
            baseline->step (parameters);
            enableWideForms (true);

            const auto& a = wide->signals;
            const auto& b = baseline->signals;
            const double differences[] {
                differenceOf (a.output, b.output),
                differenceOf (a.levelledPair, b.levelledPair),
                differenceOf (a.p, b.p),
                differenceOf (a.conditionedInput, b.conditionedInput),
                differenceOf (a.l2r2, b.l2r2),
                std::max ({ differenceOf (a.gateValue[0], b.gateValue[0]), differenceOf (a.gateValue[1], b.gateValue[1]),
                            differenceOf (a.gateValue[2], b.gateValue[2]), differenceOf (a.gateValue[3], b.gateValue[3]) }),
                differenceOf (a.limiterDivisorMax, b.limiterDivisorMax),
                differenceOf (a.stereoSpread, b.stereoSpread),
            };
            for (std::size_t i = 0; i < std::size (differences); ++i)
            {
                largest[i] = std::max (largest[i], differences[i]);
                ASSERT_LE (differences[i], i == stereoSpread ? spreadTolerance : tolerance) << signalNames[i] << " at " << n;
            }
            ASSERT_EQ (a.levelPresent, b.levelPresent) << n;
            ASSERT_EQ (a.signalPresent, b.signalPresent) << n;
        }
        for (std::size_t i = 0; i < std::size (signalNames); ++i)
            std::printf ("largest difference between the forms, %s: %.3g\n", signalNames[i], largest[i]);
    }
} // namespace
} // namespace tessaline
