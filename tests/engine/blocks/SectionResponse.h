#pragma once

// Frequency responses of the chain's fixed sections, computed from their coefficients, and a sine
// measurement for checking what a whole stage does at one frequency.

#include <cmath>
#include <complex>

#include "engine/blocks/filters/BiquadSection.h"
#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/filters/OnePoleSection.h"
#include "engine/ToneSupport.h"

namespace tessaline::test
{
inline std::complex<double> unitDelay (double frequency)
{
    return std::polar (1.0, -2.0 * pi * frequency / modelRate);
}

/** g (1 + b1 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2) */
inline std::complex<double> response (const DirectFormCoefficients& c, double frequency)
{
    const auto z1 = unitDelay (frequency);
    const auto z2 = z1 * z1;
    return c.g * (1.0 + c.b1 * z1 + z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

template <std::size_t N>
std::complex<double> response (const std::array<DirectFormCoefficients, N>& sections, double frequency)
{
    std::complex<double> h = 1.0;
    for (const auto& c : sections)
        h *= response (c, frequency);
    return h;
}

/** b (1 ± z^-1) / (1 - p z^-1): low-pass with +, high-pass with -. */
inline std::complex<double> onePoleResponse (const OnePoleCoefficients& c, double frequency, bool lowPass)
{
    const auto z1 = unitDelay (frequency);
    return c.b * (1.0 + (lowPass ? 1.0 : -1.0) * z1) / (1.0 - c.p * z1);
}

inline double magnitudeDb (std::complex<double> h) { return toDb (std::abs (h)); }

/** Amplitude and phase (radians) of the component at `frequency` in y[first .. first + count). */
struct SineFit
{
    double amplitude = 0.0;
    double phase = 0.0;
};

template <typename Signal>
SineFit fitSine (Signal&& y, double frequency, int first, int count)
{
    double c = 0.0, s = 0.0;
    for (int n = first; n < first + count; ++n)
    {
        const auto angle = 2.0 * pi * frequency * n / modelRate;
        c += y (n) * std::cos (angle);
        s += y (n) * std::sin (angle);
    }
    // y = A sin (wn + phi) = A cos phi sin wn + A sin phi cos wn
    const auto inPhase = 2.0 * s / count, quadrature = 2.0 * c / count;
    return { std::hypot (inPhase, quadrature), std::atan2 (quadrature, inPhase) };
}
} // namespace tessaline::test

namespace tessaline::test
{
/** (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2) */
inline std::complex<double> response (const SectionCoefficients& c, double frequency)
{
    const auto z1 = unitDelay (frequency);
    const auto z2 = z1 * z1;
    return (c.b[0] + c.b[1] * z1 + c.b[2] * z2) / (c.a[0] + c.a[1] * z1 + c.a[2] * z2);
}
} // namespace tessaline::test
