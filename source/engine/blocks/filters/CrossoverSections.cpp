#include "engine/blocks/filters/CrossoverSections.h"

#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/utilities/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace tessaline
{
namespace
{
    using math::pi;

    // A prototype of order 7 already needs all four sections.
    constexpr int shortestPrototype = 2;
    constexpr int longestPrototype = 14;

    constexpr double lowestOrder = 1.0;
    constexpr double highestOrder = 8.0;
} // namespace

ButterworthSections designButterworthHighPass (int m, double w) noexcept
{
    const auto n = std::min (std::max (m, shortestPrototype), longestPrototype) / 2;
    const auto wc = std::tan (w * pi / 2.0);
    const auto r = remChecked (static_cast<double> (n), 2.0);

    ButterworthSections result;
    auto& count = result.numSections;

    if (r != 0.0)
    {
        // s / (s + Wc)
        const double A0 = wc, A1 = 1.0;
        const double B0 = 0.0, B1 = 1.0;
        const auto S = A0 + A1;
        result.numerators[(size_t) count] = { (B0 + B1) / S, (B0 - B1) / S, 0.0 };
        result.denominators[(size_t) count] = { (A0 - A1) / S, 0.0 };
        ++count;
    }

    const auto numSecondOrder = (n - static_cast<int> (r)) / 2;

    for (int k = 1; k <= numSecondOrder; ++k)
    {
        // s^2 / (s^2 + 2 sin(theta) Wc s + Wc^2)
        const auto theta = (2.0 * k - 1.0) / n * pi / 2.0;
        const auto A0 = wc * wc, A1 = 2.0 * std::sin (theta) * wc, A2 = 1.0;
        const double B0 = 0.0, B1 = 0.0, B2 = 1.0;
        const auto S = A1 + A0 + A2;
        result.numerators[(size_t) count] = { (B1 + B0 + B2) / S, 2.0 * (B0 - B2) / S, (B0 - B1 + B2) / S };
        result.denominators[(size_t) count] = { 2.0 * (A0 - A2) / S, (A0 - A1 + A2) / S };
        ++count;
    }

    return result;
}

ButterworthSections designButterworthLowPass (int m, double w) noexcept
{
    auto result = designButterworthHighPass (m, 1.0 - w);

    for (int s = 0; s < result.numSections; ++s)
    {
        result.numerators[(size_t) s][1] = -result.numerators[(size_t) s][1];
        result.denominators[(size_t) s][0] = -result.denominators[(size_t) s][0];
    }

    return result;
}

void designCrossoverSections (double frequency, double order, double sampleRate,
                              CrossoverSections& result) noexcept
{
    const auto half = sampleRate * 0.5;
    const auto frequencyUsed = frequency >= half ? half - 1.0 : frequency;
    const auto wn = frequencyUsed / half;

    result.lowNumerators = identityCascade;
    result.lowDenominators = identityCascade;
    result.highNumerators = identityCascade;
    result.highDenominators = identityCascade;
    result.polarity = 1.0;

    // An order of 0 or below, or a non-finite one, has no prototype: both bands pass the signal
    // unchanged. Above 8 the sections would not fit the four slots.
    if (! std::isfinite (order) || order <= 0.0)
        return;

    order = limitTo (order, lowestOrder, highestOrder);

    // Linkwitz-Riley pairs of these orders only sum to an all-pass when the bands are subtracted.
    if (order == 2.0 || order == 6.0)
        result.polarity = -1.0;

    const auto isEven = remChecked (order, 2.0) == 0.0;
    const auto k = isEven ? order / 2.0 : order;

    const auto wholeK = static_cast<int> (k);
    const auto m = (wholeK >= 1 && wholeK <= 7) ? 2 * wholeK : 2;

    const auto low = designButterworthLowPass (m, wn);
    const auto high = designButterworthHighPass (m, wn);

    // A fractional order asks for more sections than its truncated prototype has; the ones it has
    // are used and the rest stay identity.
    const auto numSections = std::min (static_cast<int> (std::ceil (k / 2.0)), low.numSections);

    const auto writeSection = [&] (int slot, int s)
    {
        const auto& lowDen = low.denominators[(size_t) s];
        const auto& highDen = high.denominators[(size_t) s];
        result.lowNumerators[(size_t) slot] = low.numerators[(size_t) s];
        result.lowDenominators[(size_t) slot] = { 1.0, lowDen[0], lowDen[1] };
        result.highNumerators[(size_t) slot] = high.numerators[(size_t) s];
        result.highDenominators[(size_t) slot] = { 1.0, highDen[0], highDen[1] };
    };

    for (int s = 0; s < numSections; ++s)
    {
        writeSection (s, s);

        if (isEven)
            writeSection (2 + s, s);
    }
}
} // namespace tessaline
