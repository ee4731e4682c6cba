/*
 * Checks that a lane chain of direct-form sections gives the same output as a lane cascade of the
 * same sections. It uses one, four and five sections and two unlike channels, within 1e-13 per
 * sample. A second test puts an infinity into one lane and checks that clearing non-finite states
 * leaves the chain running exactly like a fresh one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/blocks/filters/DirectFormChain.h"
#include "engine/blocks/utilities/NonFiniteStates.h"

namespace tessaline
{
namespace
{
    // An elliptic low-pass in four sections and a high-pass after it: the detector band limit's kind.
    constexpr std::array<DirectFormCoefficients, 5> bandLimit {
        DirectFormCoefficients { 0.6175333741485428, -1.1679009035253878, 0.7919617007516061, -0.4570873155286799 },
        DirectFormCoefficients { 0.5383318562173061, -1.249935783075852, 0.6184679069593205, 0.21094050785630386 },
        DirectFormCoefficients { 0.7365189838690006, -1.3324886900423047, 0.4751548716197092, 1.6036847080335586 },
        DirectFormCoefficients { 0.006427130893824524, -1.1484325935061541, 0.935089871631814, -0.6810386871355085 },
        DirectFormCoefficients::highPass (0.9681229787301855, -1.9352295547066953, 0.9372623602140466),
    };

    double input (int n, int channel)
    {
        // Sample 7 swaps the sines for an impulse of unlike size and sign per channel; elsewhere
        // the sines differ in phase by channel, so the two lanes never carry the same signal.
        return n == 7 ? (channel == 0 ? 1.0 : -0.75) : 0.4 * std::sin (0.37 * n + channel) + 0.3 * std::sin (2.1 * n);
    }

    /** Odd and even cascades against the plain order, each channel on its own. */
    template <std::size_t N>
    void expectTheCascadesTransfer()
    {
        // Copies the first N band-limit sections, so both the odd and the even counts are built
        // from the same set.
        std::array<DirectFormCoefficients, N> sections {};
        for (std::size_t i = 0; i < N; ++i)
            sections[i] = bandLimit[i];
        // Each form builds its own lane coefficients from the same plain sections, and they are
        // compared only through their outputs.
        const auto chainCoefficients = LaneDirectFormChain<N>::of (sections);
        const auto cascadeCoefficients = LaneDirectFormCascade<N>::of (sections);

        LaneDirectFormChain<N> chain;
        LaneDirectFormCascade<N> cascade;
        // 3000 samples let the band limit's poles near the unit circle ring long enough for any
        // rounding drift between the forms to build up.
        for (int n = 0; n < 3000; ++n)
        {
            const auto x = LanePair::of (input (n, 0), input (n, 1));
            const auto y = chain.process (x, chainCoefficients);
            const auto expected = cascade.process (x, cascadeCoefficients);
            // ASSERT stops at the first mismatch; the tolerance allows the two forms to round
            // differently without drifting apart.
            ASSERT_NEAR (y.lane0(), expected.lane0(), 1e-13) << N << " sections, sample " << n;
            ASSERT_NEAR (y.lane1(), expected.lane1(), 1e-13) << N << " sections, sample " << n;
        }
    }

    TEST (LaneDirectFormChain, GivesTheCascadesTransferInEveryLane)
    {
        // One section is the smallest chain, four an even count and five an odd one with the
        // high-pass at its end.
        expectTheCascadesTransfer<1>();
        expectTheCascadesTransfer<4>();
        expectTheCascadesTransfer<5>();
    }

    TEST (LaneDirectFormChain, NonFiniteStatesAreClearedLaneByLane)
    {
        const auto coefficients = LaneDirectFormChain<5>::of (bandLimit);
        LaneDirectFormChain<5> chain, fresh;
        // Only the left lane gets the infinity; the right lane's input is zero.
        chain.process (LanePair::of (std::numeric_limits<double>::infinity(), 0.0), coefficients);
        // Clearing must come before the next process call, or the non-finite states would keep
        // feeding the left lane's output.
        clearIfNotFinite (chain);

        // The left lane starts again from zero; the right one ran on a zero input, so it is zero too.
        for (int n = 0; n < 50; ++n)
        {
            const auto x = LanePair::of (input (n, 0), input (n, 1));
            const auto y = chain.process (x, coefficients);
            const auto expected = fresh.process (x, coefficients);
            // ASSERT_EQ asks for equal values: any state the clearing left behind in either lane
            // would show as a difference from the fresh chain.
            ASSERT_EQ (y.lane0(), expected.lane0()) << n;
            ASSERT_EQ (y.lane1(), expected.lane1()) << n;
        }
    }
} // namespace
} // namespace tessaline
