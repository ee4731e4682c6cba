#pragma once

#include "engine/blocks/utilities/ModelRate.h"
#include "engine/blocks/filters/BiquadSection.h"

#include <array>

namespace tessaline
{
/** The two 48 kHz loudness-weighting sections: a high shelf of about +4 dB above 2 kHz, then a
    high-pass near 38 Hz. The values are the published 48 kHz ones, never derived from the rate. */
inline constexpr SectionCoefficients kWeightingPreFilter { { 1.53512485958697, -2.69169618940638, 1.19839281085285 },
                                                           { 1.0, -1.69065929318241, 0.73248077421585 } };
inline constexpr SectionCoefficients kWeightingHighPass { { 1.0, -2.0, 1.0 },
                                                          { 1.0, -1.99004745483398, 0.99007225036621 } };

// The step takes the high-pass products with 1 as the input itself.
static_assert (kWeightingHighPass.b[0] == 1.0 && kWeightingHighPass.b[2] == 1.0 && kWeightingHighPass.a[0] == 1.0);

// The same sections as the step runs them, set at program start (never on the audio thread).
inline const PreparedSection kWeightingPreFilterPrepared = prepareSection (kWeightingPreFilter.b, kWeightingPreFilter.a);
inline const PreparedSection kWeightingHighPassPrepared = prepareSection (kWeightingHighPass.b, kWeightingHighPass.a);

/** Filter states of the two weighting sections for a stereo pair, with the one-sample step that the
    weighting filters and the loudness meter share. */
struct KWeightingStates
{
    StereoSectionState preFilter;
    StereoSectionState highPass;

    void clear() noexcept
    {
        preFilter = {};
        highPass = {};
    }

    void process (double inLeft, double inRight, double& outLeft, double& outRight) noexcept
    {
        fromLanes (process (lanesOf (inLeft, inRight)), outLeft, outRight);
    }

    /** The same step on a left/right lane pair (left in lane 0). */
    LanePair process (LanePair in) noexcept
    {
        const auto x = stereoSectionStep (kWeightingPreFilterPrepared, preFilter, in);

        // The high-pass numerator is {1, -2, 1}: its products with 1 are the input itself.
        return stereoSectionStep<Numerator::unitEnds> (kWeightingHighPassPrepared, highPass, x);
    }
};

/** Stereo loudness-weighting filter whose rate is fixed when it is set up. */
class KWeightingFilter
{
public:
    /** Stores the rate and clears the states (the sections are the 48 kHz ones whatever the rate). */
    void setUp (double rate) noexcept;

    void process (double inLeft, double inRight, double& outLeft, double& outRight) noexcept
    {
        states.process (inLeft, inRight, outLeft, outRight);
    }

    LanePair process (LanePair in) noexcept { return states.process (in); }

    void release() noexcept { released = true; }
    bool isReleased() const noexcept { return released; }
    double getSampleRate() const noexcept { return sampleRate; }

protected:
    bool released = false;
    double sampleRate = modelRate;
    KWeightingStates states;
};

/** Stereo loudness-weighting filter that is handed the rate on every call. The rate is stored but the
    sections stay the 48 kHz ones (the model always passes 48000), and the states run on. */
class RateTrackingKWeightingFilter : public KWeightingFilter
{
public:
    void process (double inLeft, double inRight, double rate, double& outLeft, double& outRight) noexcept
    {
        sampleRate = rate;
        KWeightingFilter::process (inLeft, inRight, outLeft, outRight);
    }
};
} // namespace tessaline
