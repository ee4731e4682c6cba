#pragma once

#include <array>
#include <cmath>

namespace tessaline
{
/** Coefficients of one second-order section: numerator b0..b2, denominator a0..a2. */
struct SectionCoefficients
{
    std::array<double, 3> b { 1.0, 0.0, 0.0 };
    std::array<double, 3> a { 1.0, 0.0, 0.0 };
};

namespace detail
{
    // The stored designs keep a0 = 1; a section that does not is normalised per call on a working
    // copy, and an a0 of 0, 1 or non-finite takes no part at all.
    inline void normaliseSection (std::array<double, 3>& b, std::array<double, 3>& a) noexcept
    {
        const auto a0 = a[0];
        if (std::isfinite (a0) && a0 != 0.0 && a0 != 1.0)
        {
            b[0] /= a0;
            b[1] /= a0;
            b[2] /= a0;
            a[1] /= a0;
            a[2] /= a0;
        }
    }
} // namespace detail

/** One sample through a transposed direct form II section. b and a are the caller's working copies;
    the new state goes to z1Out/z2Out (which may alias the current state). */
inline void biquadStep (std::array<double, 3> b, std::array<double, 3> a, double x, double z1, double z2,
                        double& y, double& z1Out, double& z2Out) noexcept
{
    detail::normaliseSection (b, a);
    y = b[0] * x + z1;
    z1Out = b[1] * x + z2 - a[1] * y;
    z2Out = b[2] * x - a[2] * y;
}

/** A left/right pair through one coefficient set; state order z1 left, z2 left, z1 right, z2 right. */
inline void stereoBiquadStep (std::array<double, 3> b, std::array<double, 3> a, double xLeft, double xRight,
                              const std::array<double, 4>& state, double& yLeft, double& yRight,
                              std::array<double, 4>& stateOut) noexcept
{
    detail::normaliseSection (b, a);
    const auto z = state; // stateOut may be the same array
    yLeft = b[0] * xLeft + z[0];
    stateOut[0] = b[1] * xLeft + z[1] - a[1] * yLeft;
    stateOut[1] = b[2] * xLeft - a[2] * yLeft;
    yRight = b[0] * xRight + z[2];
    stateOut[2] = b[1] * xRight + z[3] - a[1] * yRight;
    stateOut[3] = b[2] * xRight - a[2] * yRight;
}
} // namespace tessaline
