#pragma once

#include "engine/blocks/filters/OnePoleSection.h"

namespace tessaline
{
/** The one-pole low-pass at 2 Hz (bilinear, 48 kHz, unity gain at DC): the slow level smoother that the
    codec detector, the band drive, the band compressors, the low-band compressor, the band level
    controls and the loudness leveller all use. */
inline constexpr OnePoleCoefficients smoother2Hz { 0.00013088256215979698, 0.9997382348756805 };
} // namespace tessaline
