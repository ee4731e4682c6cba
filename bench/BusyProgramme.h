#pragma once

// A programme closer to what the engine meets on air than the synthetic music at its defaults: the
// music pushed hot into a loud target, so the peak limiter works most of the time, while someone
// turns the tone controls. The settings move as a host hands automation over, once a block (every
// 10 ms here), each along its own slow sweep across its range and in its control's steps, so most
// blocks bring a new value of one control or another. The same sample index gives the same settings
// in every program that uses it.

#include <cmath>
#include <cstdint>

#include "engine/EngineTestSignals.h"
#include "engine/TunableParameters.h"

namespace tessaline::bench
{
/** The music's gain: about 8 dB hotter than the tests' mix. */
inline constexpr double busyMusicGain = 2.5;

/** How often the settings move, in samples (10 ms at 48 kHz). */
inline constexpr std::int64_t busySettingsInterval = 480;

namespace busyDetail
{
    /** A triangle from lo to hi and back over periodSeconds, in steps of step (a knob's own steps). */
    inline double sweep (std::int64_t sample, double periodSeconds, double lo, double hi, double step)
    {
        const auto phase = std::fmod ((double) sample / (periodSeconds * test::sampleRate), 1.0);
        const auto triangle = phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase;
        return lo + step * std::round (triangle * (hi - lo) / step);
    }
} // namespace busyDetail

/** The settings of the busy programme at `sample`, in engine units, over the parameters' defaults
    (call it at sample 0 and at every busySettingsInterval samples; in between they stand). The
    periods are prime numbers of seconds so that the controls rarely move together. */
inline void setBusySettings (TunableParameters& p, std::int64_t sample)
{
    using busyDetail::sweep;
    if (sample == 0)
    {
        test::setParameterDefaults (p);
        p.lufsTargetGain.store (test::engineGain (-9.0f));
        p.lufsDriveGain.store (test::engineGain (2.0f));
        p.tessalineBass.store (1.0);
    }

    p.presenceGain.store (test::engineGain ((float) sweep (sample, 7.0, -3.0, 3.0, 0.1)));
    p.brillianceGain.store (test::engineGain ((float) sweep (sample, 5.0, -3.0, 3.0, 0.1)));
    p.highsGain.store (test::engineGain ((float) sweep (sample, 11.0, -6.0, 6.0, 0.1)));
    p.lowsGain.store (test::engineGain ((float) sweep (sample, 13.0, -6.0, 6.0, 0.1)));
    p.detail.store (sweep (sample, 3.0, 0.0, 100.0, 1.0) / 100.0);
    p.density.store (sweep (sample, 17.0, 0.0, 100.0, 1.0) / 100.0);
}
} // namespace tessaline::bench
