/*
 * Tests the biquad steps: the mono step, the stereo step with a four-word state, and the prepared
 * lane step built by prepareSection. The checks cover a0 being divided out, a0 of zero or
 * non-finite values being ignored, the stereo state holding left z1, z2 then right z1, z2, a NaN
 * staying in the channel it entered, and the lane step reproducing the stereo step's bits. runMono
 * threads one pair of state variables through a whole signal, so callers can compare the final
 * state afterwards.
 */
#include "engine/blocks/filters/BiquadSection.h"
#include "engine/blocks/BitPattern.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using namespace tessaline;

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The caller's z1 and z2 are both the old and the new state of every step, so they hold the final
// state when the run ends.
std::vector<double> runMono (const std::array<double, 3>& b, const std::array<double, 3>& a,
                             const std::vector<double>& input, double& z1, double& z2)
{
    std::vector<double> output;
    for (auto x : input)
    {
        double y;
        biquadStep (b, a, x, z1, z2, y, z1, z2);
        output.push_back (y);
    }
    return output;
}
} // namespace

TEST (BiquadSection, OrdinaryA0IsDividedOut)
{
    const std::vector<double> input { 1.0, -0.5, 0.25, 3.0, 0.0, -7.0 };

    {
        double z1 = 0.0, z2 = 0.0;
        // With b and a both {2, 0, 0}, y = (2 / 2) x, so the output equals the input and the state
        // never leaves zero.
        EXPECT_EQ (runMono ({ 2.0, 0.0, 0.0 }, { 2.0, 0.0, 0.0 }, input, z1, z2), input);
        EXPECT_EQ (z1, 0.0);
        EXPECT_EQ (z2, 0.0);
    }

    double z1 = 0.0, z2 = 0.0, z1Normalised = 0.0, z2Normalised = 0.0;
    // Dividing every coefficient by a0 = 4 gives the normalised set below; each division is by a
    // power of two and exact, so the outputs can be compared for equality.
    const auto raw = runMono ({ 1.0, 2.0, 3.0 }, { 4.0, 1.0, 0.5 }, input, z1, z2);
    const auto normalised = runMono ({ 0.25, 0.5, 0.75 }, { 1.0, 0.25, 0.125 }, input, z1Normalised, z2Normalised);
    EXPECT_EQ (raw, normalised);
}

TEST (BiquadSection, A0OfOneZeroOrNonFiniteTakesNoPart)
{
    // Impulse through b = {0.5, 0.25, 0.125}, a = {a0, -0.5, 0.25} with a0 ignored.
    const std::vector<double> impulse { 1.0, 0.0, 0.0, 0.0, 0.0 };
    // Traced with y[n] = b·x + 0.5 y[n-1] - 0.25 y[n-2]: 0.5, then 0.25 + 0.25 = 0.5, then 0.125 +
    // 0.25 - 0.125 = 0.25, then 0.125 - 0.125 = 0, then -0.25 · 0.25 = -0.0625.
    const std::vector<double> expected { 0.5, 0.5, 0.25, 0.0, -0.0625 };

    // Every a0 here must give the same output as a0 = 1, so zero, signed zero and non-finite
    // values are not divided by.
    for (auto a0 : { 1.0, 0.0, -0.0, inf, -inf, notANumber })
    {
        SCOPED_TRACE (a0);
        double z1 = 0.0, z2 = 0.0;
        EXPECT_EQ (runMono ({ 0.5, 0.25, 0.125 }, { a0, -0.5, 0.25 }, impulse, z1, z2), expected);
    }
}

TEST (BiquadSection, StereoStateWordsAreLeftThenRight)
{
    const std::array<double, 3> b { 0.2, 0.3, -0.1 };
    const std::array<double, 3> a { 1.0, -0.7, 0.2 };
    const std::vector<double> left { 1.0, 0.5, -0.25, 0.0, 2.0 };
    const std::vector<double> right { -3.0, 0.0, 1.5, 4.0, -1.0 };

    double lz1 = 0.0, lz2 = 0.0, rz1 = 0.0, rz2 = 0.0;
    const auto leftMono = runMono (b, a, left, lz1, lz2);
    const auto rightMono = runMono (b, a, right, rz1, rz2);

    std::array<double, 4> state {};
    for (size_t n = 0; n < left.size(); ++n)
    {
        double yLeft, yRight;
        // The same array is passed as old and new state, as the crossover cascades use it.
        stereoBiquadStep (b, a, left[n], right[n], state, yLeft, yRight, state); // new state over the old
        EXPECT_EQ (yLeft, leftMono[n]);
        EXPECT_EQ (yRight, rightMono[n]);
    }

    // The stereo state must be left z1, left z2, right z1, right z2, matching the mono runs' final
    // states.
    EXPECT_EQ (state, (std::array<double, 4> { lz1, lz2, rz1, rz2 }));
}

TEST (BiquadSection, NaNInputStaysInItsChannel)
{
    const std::array<double, 3> b { 0.2, 0.3, -0.1 };
    const std::array<double, 3> a { 1.0, -0.7, 0.2 };

    std::array<double, 4> clean {}, poisoned {};
    for (int n = 0; n < 6; ++n)
    {
        // An impulse of 1 followed by a steady 0.5, so the states are non-zero when the NaN
        // arrives.
        const auto x = n == 0 ? 1.0 : 0.5;
        double cleanLeft, cleanRight, left, right;
        stereoBiquadStep (b, a, x, -x, clean, cleanLeft, cleanRight, clean);
        // The NaN enters the left channel at sample 2 only; the right channel keeps receiving -x
        // as in the clean run.
        stereoBiquadStep (b, a, n == 2 ? notANumber : x, -x, poisoned, left, right, poisoned);

        EXPECT_EQ (right, cleanRight);
        // Once in the left state the NaN recirculates, so the left output is NaN from sample 2 on
        // and never before.
        EXPECT_EQ (std::isnan (left), n >= 2);
    }

    // Both left state words are NaN while the right words equal the clean run's exactly.
    EXPECT_TRUE (std::isnan (poisoned[0]) && std::isnan (poisoned[1]));
    EXPECT_EQ (poisoned[2], clean[2]);
    EXPECT_EQ (poisoned[3], clean[3]);
}

TEST (BiquadSection, IdentityPassesInputAndKeepsStateAtZero)
{
    std::array<double, 4> state {};
    for (auto x : { 1.0, -2.5, 1e-300, 7.0 })
    {
        double yLeft, yRight;
        // Identity coefficients give y = x in each channel, and the state stays exactly zero even
        // for an input as small as 1e-300.
        stereoBiquadStep ({ 1.0, 0.0, 0.0 }, { 1.0, 0.0, 0.0 }, x, -x, state, yLeft, yRight, state);
        EXPECT_EQ (yLeft, x);
        EXPECT_EQ (yRight, -x);
        EXPECT_EQ (state, (std::array<double, 4> {}));
    }
}

TEST (BiquadSection, LaneStepIsTheStereoStepBitForBit)
{

    const std::array<double, 3> b { 0.2, 0.3, -0.1 };
    const std::array<double, 3> a { 2.0, -0.7, 0.2 }; // divided out by the preparation
    // Built once; the lane step then works only from these prepared coefficients.
    const auto prepared = prepareSection (b, a);

    // Signed zeros, denormals, infinities and NaN, so the bit comparison also covers the sign of
    // zero and how non-finite values travel through the state.
    const std::vector<std::array<double, 2>> inputs { { 0.0, -0.0 }, { -0.0, -0.0 }, { 1.0, -2.5 }, { 1e-310, -1e-310 },
                                                      { 0.7, 0.1 },  { inf, 0.5 },   { 0.3, 0.3 },  { notANumber, -inf },
                                                      { 0.2, 0.2 } };
    std::array<double, 4> reference {};
    // Holds z1 and z2 as lane values, lane 0 for the left channel and lane 1 for the right.
    StereoSectionState lanes;
    for (const auto& x : inputs)
    {
        double left, right;
        stereoBiquadStep (b, a, x[0], x[1], reference, left, right, reference);
        double laneLeft, laneRight;
        fromLanes (stereoSectionStep (prepared, lanes, lanesOf (x[0], x[1])), laneLeft, laneRight);

        // Bits rather than values, so -0.0 against 0.0 and NaN against NaN are told apart.
        EXPECT_EQ (test::bitsOf (laneLeft), test::bitsOf (left)) << x[0];
        EXPECT_EQ (test::bitsOf (laneRight), test::bitsOf (right)) << x[1];
        // Lane 0's z1 and z2 map to state words 0 and 1, lane 1's to words 2 and 3.
        EXPECT_EQ (test::bitsOf (lanes.z1.value[0]), test::bitsOf (reference[0]));
        EXPECT_EQ (test::bitsOf (lanes.z2.value[0]), test::bitsOf (reference[1]));
        EXPECT_EQ (test::bitsOf (lanes.z1.value[1]), test::bitsOf (reference[2]));
        EXPECT_EQ (test::bitsOf (lanes.z2.value[1]), test::bitsOf (reference[3]));
    }
}
