#pragma once

#include "engine/blocks/BiquadSection.h"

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
} // namespace tessaline
