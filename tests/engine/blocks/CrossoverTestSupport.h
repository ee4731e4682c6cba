#pragma once

#include "engine/blocks/filters/CrossoverSections.h"
#include "engine/ToneSupport.h"

#include <cmath>
#include <complex>
#include <vector>

namespace tessaline::test
{
inline double angularFrequency (double hz) { return 2.0 * pi * hz / modelRate; }

/** The crossover sections of one split at the model rate. */
inline CrossoverSections designedSections (double frequency, double order)
{
    CrossoverSections s;
    designCrossoverSections (frequency, order, modelRate, s);
    return s;
}

/** Transfer function of a four-section cascade at z = e^{jw}. */
inline std::complex<double> cascadeResponse (const CascadeCoefficients& numerators,
                                             const CascadeCoefficients& denominators, double w)
{
    const auto z1 = std::polar (1.0, -w);
    const auto z2 = z1 * z1;
    std::complex<double> h = 1.0;
    for (size_t s = 0; s < 4; ++s)
    {
        const auto& b = numerators[s];
        const auto& a = denominators[s];
        h *= (b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2);
    }
    return h;
}

inline std::complex<double> lowResponse (const CrossoverSections& s, double w)
{
    return cascadeResponse (s.lowNumerators, s.lowDenominators, w);
}

inline std::complex<double> highResponse (const CrossoverSections& s, double w)
{
    return cascadeResponse (s.highNumerators, s.highDenominators, w);
}

/** Spectrum of a (decayed) impulse response at angular frequency w. */
inline std::complex<double> spectrumAt (const std::vector<double>& impulseResponse, double w)
{
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += impulseResponse[n] * std::polar (1.0, -w * static_cast<double> (n));
    return sum;
}

/** Log-spaced test frequencies from 10 Hz to 23.5 kHz. */
inline std::vector<double> testFrequencies (int count)
{
    std::vector<double> hz;
    for (int i = 0; i < count; ++i)
        hz.push_back (10.0 * std::pow (2350.0, i / (count - 1.0)));
    return hz;
}
} // namespace tessaline::test
