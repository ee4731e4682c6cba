/*
 * Checks the lane-pair sections against the forms they stand for. The StereoBiquad K-weighting
 * shelf is compared with stereoPreparedStep and its prepared coefficients. The StereoDirectForm
 * high-pass is compared with one DirectFormSection per channel, and both comparisons need exact
 * equality on every sample. The second test checks that clearIfNotFinite zeroes the state of only
 * the lanes or words that hold a NaN or an infinity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/blocks/KWeightingFilter.h"
#include "engine/blocks/LaneQuad.h"
#include "engine/blocks/StereoSections.h"

namespace tessaline
{
namespace
{
    // Both lane-pair sections against the forms they stand for, on noise with a loud stretch, sample by
    // sample: the K-weighting shelf and a direct-form high-pass.
    TEST (StereoSections, GiveTheStereoAndPerChannelFormsResults)
    {
        // Coefficients are built once outside the loop; the filter state lives in separate State
        // objects that are passed to each process call.
        const auto shelf = StereoBiquad::of (kWeightingPreFilter);
        const auto highPassCoefficients = DirectFormCoefficients::highPass (0.984387933782528, -1.96853211609978, 0.96901961903033);
        const auto highPass = StereoDirectForm::of (highPassCoefficients);

        StereoBiquad::State shelfState;
        StereoDirectForm::State highPassState;
        // State for the reference stereo step, zeroed at the start.
        std::array<double, 4> referenceShelf {};
        DirectFormSection referenceLeft, referenceRight;

        std::uint32_t noise = 5u;
        for (int n = 0; n < 20000; ++n)
        {
            noise = noise * 1664525u + 1013904223u;
            // The left channel is noise at gain 30 for the first 400 of every 4000 samples and at
            // 0.3 otherwise; the right channel is a slow sine.
            const auto left = ((double) (noise >> 8) / 8388608.0 - 1.0) * (n % 4000 < 400 ? 30.0 : 0.3);
            const auto right = std::sin (0.003 * n);

            const auto shelved = shelf.process (LanePair::of (left, right), shelfState);
            auto expectedLeft = left, expectedRight = right;
            // The reference step filters expectedLeft and expectedRight in place and advances
            // referenceShelf.
            stereoPreparedStep (kWeightingPreFilterPrepared, expectedLeft, expectedRight, referenceShelf);
            ASSERT_EQ (shelved.lane0(), expectedLeft) << n;
            ASSERT_EQ (shelved.lane1(), expectedRight) << n;

            const auto highPassed = highPass.process (LanePair::of (left, right), highPassState);
            ASSERT_EQ (highPassed.lane0(), referenceLeft.process (left, highPassCoefficients)) << n;
            ASSERT_EQ (highPassed.lane1(), referenceRight.process (right, highPassCoefficients)) << n;
        }
    }

    TEST (StereoSections, ANonFiniteStateIsClearedInItsChannelOnlyAndFiniteOnesStayAsTheyWere)
    {
        const auto nan = std::numeric_limits<double>::quiet_NaN();
        const auto infinity = std::numeric_limits<double>::infinity();

        // Lane 1 of w1 is NaN, so the test expects both w1 and w2 of lane 1 to be zeroed while
        // lane 0 keeps 0.5 and -0.25.
        StereoDirectForm::State directForm { LanePair::of (0.5, nan), LanePair::of (-0.25, 0.75) };
        directForm.clearIfNotFinite();
        EXPECT_EQ (directForm.w1.lane0(), 0.5);
        EXPECT_EQ (directForm.w2.lane0(), -0.25);
        EXPECT_EQ (directForm.w1.lane1(), 0.0);
        EXPECT_EQ (directForm.w2.lane1(), 0.0);

        // Here the infinity sits in z2 of lane 0, yet z1 of lane 0 is expected to be cleared as
        // well.
        StereoBiquad::State biquad { LanePair::of (1.0, 2.0), LanePair::of (-infinity, 3.0) };
        biquad.clearIfNotFinite();
        EXPECT_EQ (biquad.z1.lane0(), 0.0);
        EXPECT_EQ (biquad.z2.lane0(), 0.0);
        EXPECT_EQ (biquad.z1.lane1(), 2.0);
        EXPECT_EQ (biquad.z2.lane1(), 3.0);

        // Each word is checked on its own: 1e-300 is finite and stays, and only the NaN and
        // -infinity words are zeroed.
        LaneQuadValues words { { 1e-300, nan, -infinity, -4.0 } };
        words.clearIfNotFinite();
        EXPECT_EQ (words.lanes[0], 1e-300);
        EXPECT_EQ (words.lanes[1], 0.0);
        EXPECT_EQ (words.lanes[2], 0.0);
        EXPECT_EQ (words.lanes[3], -4.0);
    }
} // namespace
} // namespace tessaline
