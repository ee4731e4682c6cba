#pragma once

#include "engine/blocks/BiquadSection.h"

namespace tessaline
{
/** One second-order peaking section. centre and bandwidth are fractions of half the sample rate;
    the band edges sit where the response is half the peak gain in dB (-3.0103 dB for a notch of
    minus infinity). A centre of 0 or 1 gives a first-order low or high shelf. The design keeps a0 = 1. */
SectionCoefficients designParametricEq (double gainDb, double centre, double bandwidth) noexcept;
} // namespace tessaline
