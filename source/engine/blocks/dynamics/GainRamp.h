#pragma once

#include <cmath>
#include <limits>

namespace tessaline
{
/** How a ramp's gain moves from where it stands to a new setting. */
enum class RampShape
{
    straightInGain,    // the same increment every sample
    straightInDecibels // the same factor every sample, so a move of many decibels is spread evenly
                       // over its length rather than spent mostly in its first samples
};

/** A gain that moves to each new setting over a given number of samples instead of stepping to it,
    which clicks. The first setting after a reset is taken as it stands, so a setting in force when
    processing starts applies, exactly, from the first sample; a new setting during a move starts a new
    move from where the gain stands. The move ends on the setting itself. A move in decibels from or to
    a gain that is not above 0 (or not finite) goes in a straight line in the gain. */
template <RampShape shape>
class SettingRamp
{
public:
    /** The gain for this sample, given the setting in force and the length of a move in samples. */
    double next (double setting, int moveLength) noexcept
    {
        // Nearly every sample holds the setting reached: no target matches before the first setting.
        if (setting == target && remaining == 0)
            return gain;
        return move (setting, moveLength);
    }

private:
#if defined(__GNUC__)
    __attribute__ ((noinline))
#endif
    double move (double setting, int moveLength) noexcept
    {
        if (! started)
        {
            started = true;
            target = gain = setting;
            return gain;
        }

        if (setting != target)
        {
            target = setting;
            remaining = moveLength;
            if constexpr (shape == RampShape::straightInDecibels)
                inDecibels = gain > 0.0 && setting > 0.0 && std::isfinite (gain) && std::isfinite (setting);
            step = inDecibels ? std::pow (setting / gain, 1.0 / moveLength) : (setting - gain) / moveLength;
        }

        if (remaining > 0)
            gain = --remaining == 0 ? target : inDecibels ? gain * step : gain + step;

        return gain;
    }

    bool started = false;
    bool inDecibels = false;
    double target = std::numeric_limits<double>::quiet_NaN();
    double gain = 0.0;
    double step = 0.0; // the factor per sample in decibels, the increment otherwise
    int remaining = 0;
};

using GainRamp = SettingRamp<RampShape::straightInGain>;
using DecibelRamp = SettingRamp<RampShape::straightInDecibels>;
} // namespace tessaline
