#pragma once

#include "engine/blocks/BiquadSection.h"

#include <array>

namespace tessaline
{
/** The two 48 kHz loudness-weighting sections: a high shelf of about +4 dB above 2 kHz, then a
    high-pass near 38 Hz. The values are the published 48 kHz ones, never derived from the rate. */
constexpr SectionCoefficients kWeightingPreFilter { { 1.53512485958697, -2.69169618940638, 1.19839281085285 },
                                                    { 1.0, -1.69065929318241, 0.73248077421585 } };
constexpr SectionCoefficients kWeightingHighPass { { 1.0, -2.0, 1.0 },
                                                   { 1.0, -1.99004745483398, 0.99007225036621 } };
constexpr double kWeightingDesignRate = 48000.0;

// The same sections as the step runs them, set at program start (never on the audio thread).
inline const PreparedSection kWeightingPreFilterPrepared = prepareSection (kWeightingPreFilter.b, kWeightingPreFilter.a);
inline const PreparedSection kWeightingHighPassPrepared = prepareSection (kWeightingHighPass.b, kWeightingHighPass.a);

/** Filter states of the two weighting sections for a stereo pair, with the one-sample step that the
    weighting filters and the loudness meter share. */
struct KWeightingStates
{
    std::array<double, 4> preFilter {}; // z1 left, z2 left, z1 right, z2 right
    std::array<double, 4> highPass {};

    void clear() noexcept
    {
        preFilter.fill (0.0);
        highPass.fill (0.0);
    }

    void process (double inLeft, double inRight, double& outLeft, double& outRight) noexcept
    {
        outLeft = inLeft;
        outRight = inRight;
        stereoPreparedStep (kWeightingPreFilterPrepared, outLeft, outRight, preFilter);
        stereoPreparedStep (kWeightingHighPassPrepared, outLeft, outRight, highPass);
    }
};

/** Stereo loudness-weighting filter whose rate is fixed when it is set up. */
class KWeightingFilter
{
public:
    /** Stores the rate and clears the states (the sections are the 48 kHz ones whatever the rate). */
    void setUp (double rate) noexcept;

    void process (double inLeft, double inRight, double& outLeft, double& outRight) noexcept;

    void release() noexcept { released = true; }
    bool isReleased() const noexcept { return released; }
    double getSampleRate() const noexcept { return sampleRate; }

protected:
    bool released = false;
    double sampleRate = kWeightingDesignRate;
    KWeightingStates states;
};

/** Stereo loudness-weighting filter that is handed the rate on every call. The rate is stored but the
    sections stay the 48 kHz ones (the model always passes 48000), and the states run on. */
class RateTrackingKWeightingFilter : public KWeightingFilter
{
public:
    void process (double inLeft, double inRight, double rate, double& outLeft, double& outRight) noexcept;
};
} // namespace tessaline
