/*
 * Gtest helpers that compare biquad coefficients within a tolerance or exactly, plus a fixed
 * two-channel test input.
 */
#pragma once

#include "engine/blocks/filters/BiquadSection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaline::test
{
inline void expectSection (const SectionCoefficients& s, std::array<double, 3> b, std::array<double, 3> a,
                           double tolerance)
{
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (s.b[i], b[i], tolerance) << "b" << i;
        EXPECT_NEAR (s.a[i], a[i], tolerance) << "a" << i;
    }
}

// EXPECT_EQ on doubles needs exact equality, so this suits coefficients that come from identical
// arithmetic.
inline void expectSameSection (const SectionCoefficients& actual, const SectionCoefficients& expected)
{
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (actual.b[i], expected.b[i]) << "b" << i;
        EXPECT_EQ (actual.a[i], expected.a[i]) << "a" << i;
    }
}

/** A deterministic, non-trivial stereo test signal. */
inline double testInput (int n, int channel)
{
    // Channel 0 adds a faster sine at 1.3 radians per sample to a slow one; channel 1 is a single
    // cosine, so the channels always differ.
    return channel == 0 ? std::sin (0.05 * n) + 0.3 * std::sin (1.3 * n) : 0.7 * std::cos (0.21 * n);
}
} // namespace tessaline::test
