#pragma once

// The test tones every engine test plays: sines at the model's rate, and decibels.

#include <cmath>

#include "engine/blocks/utilities/ModelRate.h"

namespace tessaline::test
{
constexpr double pi = 3.14159265358979323846;
using tessaline::modelRate;

/** A response's gain at its stated cut-off: half the power. */
constexpr double halfPowerDb = -3.0103;

/** Sample `n` of a sine at `frequency`, starting at phase 0. */
inline double toneSample (double frequency, int n, double amplitude = 1.0)
{
    return amplitude * std::sin (2.0 * pi * frequency * n / modelRate);
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }
} // namespace tessaline::test
