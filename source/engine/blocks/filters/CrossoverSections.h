#pragma once

#include <array>

namespace tessaline
{
/** Four second-order sections of one cascade: numerators {b0, b1, b2} or denominators {a0, a1, a2}. */
using CascadeCoefficients = std::array<std::array<double, 3>, 4>;

/** Numerator and denominator of the section that passes its input unchanged. */
constexpr std::array<double, 3> identitySection { 1.0, 0.0, 0.0 };
constexpr CascadeCoefficients identityCascade { identitySection, identitySection, identitySection,
                                                identitySection };

/** One crossover point: a low-pass and a high-pass cascade of four sections each (a0 = 1), and the
    factor the high band is multiplied by so that low plus high is an all-pass. Slots the design does
    not fill hold the identity section. */
struct CrossoverSections
{
    CascadeCoefficients lowNumerators = identityCascade;
    CascadeCoefficients lowDenominators = identityCascade;
    CascadeCoefficients highNumerators = identityCascade;
    CascadeCoefficients highDenominators = identityCascade;
    double polarity = 1.0;
};

/** The digital sections of an analog Butterworth prototype: numerators and denominator pairs {a1, a2}. */
struct ButterworthSections
{
    int numSections = 0;
    std::array<std::array<double, 3>, 4> numerators {};
    std::array<std::array<double, 2>, 4> denominators {};
};

/** Butterworth high-pass of order m / 2 at w (a fraction of half the sample rate), bilinear transform
    with pre-warping; a first-order section first when the order is odd, then the second-order
    sections from the least damped one. m is taken as 2 to 14, the orders four sections can hold. */
ButterworthSections designButterworthHighPass (int m, double w) noexcept;

/** The matching low-pass: the high-pass at 1 - w with z -> -z. */
ButterworthSections designButterworthLowPass (int m, double w) noexcept;

/** Designs one crossover point. Even orders give a Linkwitz-Riley pair (a Butterworth filter of half
    the order run twice), odd orders a single Butterworth pair. The order is limited to 1 to 8, the
    orders whose sections fit the four slots; a non-finite order leaves both bands at identity.
    Frequencies at or above half the rate are designed 1 Hz below it. */
void designCrossoverSections (double frequency, double order, double sampleRate,
                              CrossoverSections& result) noexcept;
} // namespace tessaline
