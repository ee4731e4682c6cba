#pragma once

#include "engine/blocks/filters/OnePoleSection.h"

namespace tessaline
{
/** The one-pole low-pass at 3 Hz (bilinear, 48 kHz, unity gain at DC): the smoother of the asymmetry
    weightings of the peak limiter, the leveller and the band compressors, of the band gates' slow
    levels and dominance, and of the level controls' follower difference and fast peak. */
inline constexpr OnePoleCoefficients smoother3Hz { 0.00019631099779788275, 0.9996073780044044 };
} // namespace tessaline
