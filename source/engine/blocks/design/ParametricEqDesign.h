#pragma once

#include <cmath>

#include "engine/blocks/filters/BiquadSection.h"
#include "engine/blocks/lanes/LaneExp.h"
#include "engine/blocks/utilities/MathConstants.h"

namespace tessaline
{
/** One second-order peaking section. centre and bandwidth are fractions of half the sample rate;
    the band edges sit where the response is half the peak gain in dB (-3.0103 dB for a notch of
    minus infinity). A centre of 0 or 1 gives a first-order low or high shelf. The design keeps a0 = 1. */
SectionCoefficients designParametricEq (double gainDb, double centre, double bandwidth) noexcept;

/** The parts of that design that depend on centre and bandwidth only, for owners that redesign
    often for a new gain: the same design as designParametricEq (gainDb, centre, bandwidth) comes from
    designParametricEq (gainDb, parametricEqShape (centre, bandwidth)). */
struct ParametricEqShape
{
    double t = 0.0; // tan of the bandwidth's half angle
    double c = 1.0; // cos of the centre angle
};

ParametricEqShape parametricEqShape (double centre, double bandwidth) noexcept;
SectionCoefficients designParametricEq (double gainDb, const ParametricEqShape& shape) noexcept;

/** The same design from one exponential instead of two powers and a quotient, for owners that
    redesign every sample while a gain moves; it agrees to within a few rounding units. */
SectionCoefficients designParametricEqForMovingGain (double gainDb, const ParametricEqShape& shape) noexcept;

namespace parametricEqDetail
{
    inline constexpr double flatThreshold = 2.220446049250313e-16; // 2^-52
    using math::ln10Over20; // decibels to a gain factor's exponent

    inline bool isFlat (double peakPower, double edgePower) noexcept
    {
        return std::fabs (peakPower - edgePower) <= flatThreshold || std::fabs (edgePower - 1.0) <= flatThreshold;
    }

    /** The section from the peak gain and h, the square root of (peak power - edge power) /
        (edge power - 1). */
    inline SectionCoefficients peakSection (double peakGain, double h, const ParametricEqShape& shape) noexcept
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

    /** movingGainPeak from the peak gain itself (10^(gainDb / 20)), positive and finite: the band
        edges sit at half the peak gain in dB, so the edge power is the peak gain and (peak power -
        edge power) / (edge power - 1) is the edge power. */
    inline SectionCoefficients peakOfGain (double peakGain, const ParametricEqShape& shape) noexcept
    {
        const auto peakPower = peakGain * peakGain;

        if (isFlat (peakPower, peakGain))
            return {};

        return peakSection (peakGain, std::sqrt (peakGain), shape);
    }

    /** designParametricEqForMovingGain for a gain above 2^-52 in size and finite (the callers test
        that first): one exponential gives the peak gain, and peakOfGain the rest. */
    inline SectionCoefficients movingGainPeak (double gainDb, const ParametricEqShape& shape) noexcept
    {
        return peakOfGain (exponentialLanes (LanePair::both (ln10Over20 * gainDb)).lane0(), shape);
    }
} // namespace parametricEqDetail
} // namespace tessaline
