#include "engine/blocks/ParametricEqDesign.h"

#include "engine/blocks/CheckedMath.h"

#include <cmath>

namespace tessaline
{
namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double flatThreshold = 2.220446049250313e-16;
    constexpr double notchEdgeGainDb = -3.010299956639812;
    constexpr double ln10Over20 = 0.11512925464970229; // ln (10) / 20: decibels to a gain factor

    /** The section from the peak gain and h, the square root of (peak power - edge power) /
        (edge power - 1). */
    SectionCoefficients peakSection (double peakGain, double h, const ParametricEqShape& shape) noexcept
    {
        SectionCoefficients section;
        const auto t = shape.t;
        const auto c = shape.c;

        const auto u = (peakGain * t + h) / (h + t);
        const auto v = (peakGain * t - h) / (h + t);
        const auto r = (t - h) / (h + t);

        if (c == 1.0 || c == -1.0)
        {
            section.b = { u, c * v, 0.0 };
            section.a = { 1.0, c * r, 0.0 };
        }
        else
        {
            section.b = { u, (v - u) * c, -v };
            section.a = { 1.0, (r - 1.0) * c, -r };
        }

        return section;
    }

    bool isFlat (double peakPower, double edgePower) noexcept
    {
        return std::fabs (peakPower - edgePower) <= flatThreshold || std::fabs (edgePower - 1.0) <= flatThreshold;
    }
}

ParametricEqShape parametricEqShape (double centre, double bandwidth) noexcept
{
    // Only the upper ends are limited: a negative width is taken as 0 below, a negative centre
    // mirrors onto the positive one through the cosine.
    const auto w = centre > 1.0 ? 1.0 : centre;
    const auto d = bandwidth > 1.0 ? 1.0 : bandwidth;

    // fmax, not std::max: a NaN width counts as 0 like a negative one. The three exact cosines keep
    // the shelves exactly first-order and the quarter-rate peak free of a tiny b1/a1 left by
    // cos (pi / 2).
    return { std::tan (std::fmax (d, 0.0) * pi / 2.0), w == 0.0 ? 1.0 : (w == 1.0 ? -1.0 : (w == 0.5 ? 0.0 : std::cos (w * pi))) };
}

SectionCoefficients designParametricEq (double gainDb, double centre, double bandwidth) noexcept
{
    return designParametricEq (gainDb, parametricEqShape (centre, bandwidth));
}

SectionCoefficients designParametricEq (double gainDb, const ParametricEqShape& shape) noexcept
{
    if (std::fabs (gainDb) <= flatThreshold)
        return {};

    const auto edgeGainDb = (std::isinf (gainDb) && gainDb < 0.0) ? notchEdgeGainDb : gainDb / 2.0;
    const auto peakPower = powChecked (10.0, gainDb / 10.0);
    const auto edgePower = powChecked (10.0, edgeGainDb / 10.0);

    if (isFlat (peakPower, edgePower))
        return {};

    return peakSection (std::sqrt (peakPower), std::sqrt ((peakPower - edgePower) / (edgePower - 1.0)), shape);
}

SectionCoefficients designParametricEqForMovingGain (double gainDb, const ParametricEqShape& shape) noexcept
{
    if (std::fabs (gainDb) <= flatThreshold || (std::isinf (gainDb) && gainDb < 0.0))
        return designParametricEq (gainDb, shape);

    // The band edges sit at half the peak gain in dB, so the edge power is the peak gain itself and
    // (peak power - edge power) / (edge power - 1) is the edge power: one exponential serves.
    const auto peakGain = std::exp (ln10Over20 * gainDb);
    const auto peakPower = peakGain * peakGain;

    if (isFlat (peakPower, peakGain))
        return {};

    return peakSection (peakGain, std::sqrt (peakGain), shape);
}
} // namespace tessaline
