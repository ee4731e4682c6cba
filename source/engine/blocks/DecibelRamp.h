#pragma once

#include <cmath>
#include <limits>

namespace tessaline
{
/** A gain that moves to each new setting in a straight line in decibels over a given number of
    samples instead of stepping to it: the same factor every sample, so a move of many decibels is
    spread evenly over its length rather than spent mostly in its first samples, as a straight line in
    the gain itself would. The first setting after a reset is taken as it stands, so a setting in force
    when processing starts applies, exactly, from the first sample; a new setting during a move starts
    a new move from where the gain stands. The move ends on the setting itself. A move from or to a
    gain that is not above 0 goes in a straight line in the gain. */
class DecibelRamp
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
} // namespace tessaline
