#pragma once

// Conversions from the host parameters' own units to the engine's, and the record of the raw
// values last pushed to the engine.

#include <array>

#include "engine/EngineInputTable.h"

namespace tessaline
{
/** Decibels to linear gain in single precision; exactly 0 at -100 dB or below and for NaN. */
double decibelsToGain (float decibels) noexcept;

/** Percent to fraction in single precision (also used for "ITU Compliance"). */
double percentToFraction (float percent) noexcept;

/** Truncated toward zero; 0 for a value no int can hold (NaN included). */
int truncateToWhole (float value) noexcept;

/** 1.0 when the switch is anything but 0, else 0.0. */
double switchOnOff (float value) noexcept;

/** Bass Tightness: the value times the single-precision 0.1. */
double tenthOf (float value) noexcept;

/** A raw parameter value in the engine's unit, by the table's conversion. The snapshot already holds
    whole numbers truncated, so wholeNumber only widens here. */
double convertToEngineUnit (InputConversion conversion, double raw) noexcept;

/** The raw parameter values last pushed to the engine, by engine input (the engine input table's
    order; an input no parameter feeds stays 0), plus the bypass flag. "CODEC" is held truncated, so
    it counts as changed only when the whole number changes. */
struct ParameterSnapshot
{
    std::array<double, numEngineInputs> raw {};
    bool bypassed = false;
};
} // namespace tessaline
