#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/blocks/dynamics/MovingMaximum.h"
#include "engine/blocks/filters/StereoFir.h"
#include "engine/blocks/design/WindowedSincDesign.h"

namespace tessaline
{
namespace
{
    /** A reproducible value in [-1, 1). */
    double nextTestValue (std::uint32_t& state)
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / 8388608.0 - 1.0;
    }

    /** Feeds the newest pair of the histories to the filter and checks its output against the
        convolution of the taps with the histories. */
    template <size_t N>
    void expectConvolution (StereoFir<N>& fir, const std::array<double, N>& taps, const std::vector<double>& left,
                            const std::vector<double>& right)
    {
        const auto n = left.size() - 1;
        const auto y = fir.process (LanePair::of (left.back(), right.back()), StereoFir<N>::Taps::of (taps));

        double expectedLeft = 0.0, expectedRight = 0.0;
        for (size_t j = 0; j < N && j <= n; ++j)
        {
            expectedLeft += taps[j] * left[n - j];
            expectedRight += taps[j] * right[n - j];
        }
        ASSERT_NEAR (y.lane0(), expectedLeft, 1e-15) << n;
        ASSERT_NEAR (y.lane1(), expectedRight, 1e-15) << n;
    }

    TEST (MovingMaximum, IsTheLargestOfTheCurrentAndThePreviousValuesOfItsWindow)
    {
        MovingMaximum<32> window;
        std::deque<double> last;
        std::uint32_t seed = 7;

        for (int n = 0; n < 5000; ++n)
        {
            // Runs of rising, falling, equal and random values, so every removal path is taken.
            const auto x = n % 400 < 100 ? (double) (n % 100) : n % 400 < 200 ? (double) (100 - n % 100)
                         : n % 400 < 250 ? 3.0 : nextTestValue (seed);
            last.push_back (x);
            if (last.size() > 32)
                last.pop_front();

            EXPECT_EQ (window.process (x), *std::max_element (last.begin(), last.end())) << n;
        }

        window.reset();
        EXPECT_EQ (window.process (-5.0), -5.0);
    }

    /** The impulse response and the convolution of random input, for a filter of N taps. */
    template <size_t N>
    void expectImpulseResponseAndConvolution()
    {
        const auto taps = designBlackmanSincLowPass<N> (0.1);
        const auto folded = StereoFir<N>::Taps::of (taps);
        StereoFir<N> fir;

        for (size_t n = 0; n < N + 9; ++n)
        {
            const auto y = fir.process (LanePair::of (n == 0 ? 1.0 : 0.0, n == 0 ? -2.0 : 0.0), folded);
            EXPECT_EQ (y.lane0(), n < N ? taps[n] : 0.0) << N << " taps, " << n;
            EXPECT_EQ (y.lane1(), n < N ? -2.0 * taps[n] : 0.0) << N << " taps, " << n;
        }

        fir.reset();
        std::vector<double> left, right;
        std::uint32_t seed = 3;
        for (size_t n = 0; n < 200; ++n)
        {
            left.push_back (nextTestValue (seed));
            right.push_back (nextTestValue (seed));
            expectConvolution (fir, taps, left, right);
        }
    }

    TEST (StereoFir, ImpulseResponseIsTheTapsAndAnyInputTheirConvolution)
    {
        // Halves of an even and of an odd number of taps: the fold takes two taps at a time.
        expectImpulseResponseAndConvolution<21>();
        expectImpulseResponseAndConvolution<23>();
        expectImpulseResponseAndConvolution<3>();
    }

    TEST (StereoFir, SteadyStretchesShorterAndLongerThanTheFilterGiveTheConvolution)
    {
        // The filter hands back its last sum while its whole history holds one pair: stretches of
        // one pair shorter than, as long as and longer than the filter, each followed by a change.
        const auto taps = designBlackmanSincLowPass<21> (0.1);
        StereoFir<21> fir;
        std::vector<double> left, right;
        std::uint32_t seed = 7;
        for (const size_t stretch : { 3, 20, 21, 22, 60, 1, 21, 100 })
        {
            const auto l = nextTestValue (seed), r = nextTestValue (seed);
            for (size_t k = 0; k < stretch; ++k)
            {
                left.push_back (l);
                right.push_back (r);
                expectConvolution (fir, taps, left, right);
            }
        }
    }

    TEST (WindowedSincDesign, SymmetricWithZeroEndsAndUnitSum)
    {
        const auto taps = designBlackmanSincLowPass<11> (0.25);
        EXPECT_EQ (taps.front(), 0.0);
        EXPECT_EQ (taps.back(), 0.0);
        double sum = 0.0;
        for (size_t k = 0; k < taps.size(); ++k)
        {
            EXPECT_EQ (taps[k], taps[taps.size() - 1 - k]);
            sum += taps[k];
        }
        EXPECT_NEAR (sum, 1.0, 1e-15);
        EXPECT_EQ (std::max_element (taps.begin(), taps.end()) - taps.begin(), 5);
    }
} // namespace
} // namespace tessaline
