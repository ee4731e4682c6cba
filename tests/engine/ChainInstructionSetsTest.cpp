// The chain's stages that have an AVX form run it wherever the processor has AVX; the baseline form
// runs everywhere else. Both must give the same results to the last bit, so that a recording of the
// chain made on one machine holds on every other.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/EngineTestSignals.h"
#include "engine/ProcessingModel.h"
#include "engine/SyntheticMusic.h"
#include "engine/blocks/InstructionSet.h"

namespace tessaline
{
namespace
{
    bool sameBits (const StereoPair& a, const StereoPair& b)
    {
        return std::memcmp (&a.left, &b.left, sizeof (double)) == 0 && std::memcmp (&a.right, &b.right, sizeof (double)) == 0;
    }

    TEST (ChainInstructionSets, TheAvxAndBaselineFormsOfTheChainGiveTheSameResultsBitForBit)
    {
        if (! avxAvailable())
            GTEST_SKIP() << "this processor has no AVX";

        // Music pushed hot enough for the clippers and the limiter, then quiet, with the switches and
        // the 60-second window moving: each sample through one model in the AVX forms and through
        // another in the baseline forms.
        auto avx = std::make_unique<ProcessingModel>(), baseline = std::make_unique<ProcessingModel>();
        TunableParameters parameters;
        test::setParameterDefaults (parameters);
        avx->initialise();
        baseline->initialise();

        test::SyntheticMusic music;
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
            avx->inputLeft = baseline->inputLeft = gain * left;
            avx->inputRight = baseline->inputRight = gain * right;

            enableAvxForms (true);
            avx->step (parameters);
            enableAvxForms (false);
            baseline->step (parameters);
            enableAvxForms (true);

            const auto& a = avx->signals;
            const auto& b = baseline->signals;
            ASSERT_TRUE (sameBits (a.output, b.output)) << n;
            ASSERT_TRUE (sameBits (a.levelledPair, b.levelledPair)) << n;
            ASSERT_TRUE (sameBits (a.p, b.p)) << n;
            ASSERT_TRUE (sameBits (a.conditionedInput, b.conditionedInput) && sameBits (a.l2r2, b.l2r2)) << n;
            ASSERT_EQ (std::memcmp (a.gateValue.data(), b.gateValue.data(), sizeof a.gateValue), 0) << n;
            ASSERT_EQ (std::memcmp (&a.limiterDivisorMax, &b.limiterDivisorMax, sizeof (double)), 0) << n;
            ASSERT_EQ (std::memcmp (&a.stereoSpread, &b.stereoSpread, sizeof (double)), 0) << n;
            ASSERT_EQ (a.levelPresent, b.levelPresent) << n;
            ASSERT_EQ (a.signalPresent, b.signalPresent) << n;
        }
    }
} // namespace
} // namespace tessaline
