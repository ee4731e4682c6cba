#pragma once

// Steady-state gain of a stage (or a block) for a sine: run it long enough to settle, then compare
// the RMS of what comes out with the RMS of the tone.

#include <cmath>

namespace tessaline::test
{
constexpr double toneRate = 48000.0;
constexpr double tonePi = 3.14159265358979323846;

inline double toneSample (double frequency, int n, double amplitude = 1.0)
{
    return amplitude * std::sin (2.0 * tonePi * frequency * n / toneRate);
}

inline double toDecibels (double ratio) { return 20.0 * std::log10 (ratio); }

/** The gain in dB from a unit sine at `frequency` to what `process (x)` returns, measured over
    `measure` samples after `settle`. */
template <typename Process>
double steadyGainDb (double frequency, Process&& process, int settle = 9600, int measure = 9600)
{
    double energy = 0.0, reference = 0.0;
    for (int n = 0; n < settle + measure; ++n)
    {
        const auto x = toneSample (frequency, n);
        const auto y = process (x);
        if (n >= settle)
        {
            energy += y * y;
            reference += x * x;
        }
    }
    return 10.0 * std::log10 (energy / reference);
}
} // namespace tessaline::test
