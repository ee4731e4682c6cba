#pragma once

// Conversions from the host parameters' own units to the engine's, and the record of the raw
// values last pushed to the engine.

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

/** The raw parameter values last pushed to the engine, plus the bypass flag. */
struct ParameterSnapshot
{
    float drive = 0.0f;
    float freezeGateThreshold = 0.0f;
    float density = 0.0f;
    float detail = 0.0f;
    float lows = 0.0f;
    float highs = 0.0f;
    float tessalineBass = 0.0f;
    float gateToZero = 0.0f;
    float lufsTarget = 0.0f;
    float lufsDrive = 0.0f;
    float aesLoudnessMode = 0.0f;
    float sixtySecondWindow = 0.0f;
    float truePeak = 0.0f;
    float masterOut = 0.0f;
    bool bypassed = false;
    int codec = 0;
    float brilliance = 0.0f;
    float presence = 0.0f;
    float ituCompliance = 0.0f;
    float bassTightness = 0.0f;
    float monoBass = 0.0f;
};
} // namespace tessaline
