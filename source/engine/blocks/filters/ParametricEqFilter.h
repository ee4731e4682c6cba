#pragma once

#include "engine/blocks/utilities/ModelRate.h"
#include "engine/blocks/filters/BiquadSection.h"
#include "engine/blocks/design/ParametricEqDesign.h"

#include <array>
#include <cstdint>
#include <limits>

namespace tessaline
{
/** A peaking (or end-shelf) section for a stereo pair whose owner hands in its values every sample.
    A value that differs from the stored one redesigns the section before the next sample while the
    filter states run on, so parameter moves never reset the filter.

    The kind only decides how a NaN written over a stored NaN counts: as a change (full kind, for every
    value) or as no change (the gain of the gain-driven kind, centre and gain of the centre-driven kind).
    Frequencies (centre and bandwidth) that are negative or not finite are ignored, so the section keeps
    its last valid design instead of filling its never-reset states with NaN. */
class ParametricEqFilter
{
public:
    enum class Kind
    {
        full,         // centre, bandwidth and gain all move
        gainDriven,   // gain moves; centre and bandwidth are normally fixed
        centreDriven  // centre and gain move; bandwidth is normally fixed
    };

    /** Stores the starting values at the model rate and designs them (a gain of 0 is the identity).
        The gain-driven kind usually starts at gain 0, the centre-driven kind at centre 0 and gain 0. */
    void setUp (Kind kindToUse, double centreHz, double bandwidthHz, double gainDb) noexcept;

    /** Writes the three values, redesigns if any of them changed, and filters one stereo sample. */
    void processSample (double inLeft, double inRight, double& outLeft, double& outRight,
                        double centreHz, double bandwidthHz, double newGainDb) noexcept
    {
        fromLanes (process (lanesOf (inLeft, inRight), centreHz, bandwidthHz, newGainDb), outLeft, outRight);
    }

    /** processSample with the stored centre and bandwidth, for owners that only ever move the gain. */
    void processSample (double inLeft, double inRight, double& outLeft, double& outRight, double newGainDb) noexcept
    {
        fromLanes (process (lanesOf (inLeft, inRight), newGainDb), outLeft, outRight);
    }

    /** processSample with the stored values, for owners that never move them. */
    void processSample (double inLeft, double inRight, double& outLeft, double& outRight) noexcept
    {
        fromLanes (process (lanesOf (inLeft, inRight)), outLeft, outRight);
    }

    // The three processSample forms for a pair already in lanes (left in lane 0).
    LanePair process (LanePair x, double centreHz, double bandwidthHz, double newGainDb) noexcept
    {
        // Values equal to the stored ones change nothing, whatever the kind.
        if (centreHz != centreFrequency || bandwidthHz != bandwidth || newGainDb != gainDb || filterInitialised != 1)
            takeValues (centreHz, bandwidthHz, newGainDb);

        return filter (x);
    }

    LanePair process (LanePair x, double newGainDb) noexcept
    {
        if (newGainDb != gainDb || filterInitialised != 1)
            takeGain (newGainDb);

        return filter (x);
    }

    /** process with the gain handed in as the peak's gain factor, 10^(gain dB / 20), for a
        gain-driven owner that works its gain out as a factor: the design of the same gain in
        decibels, to a rounding or two, without a logarithm on the owner's side and an exponential
        on this one. A factor of 1 is the flat design (no other factor lies within 2^-52 dB of 0 dB);
        a factor that is 0, infinite, negative or NaN takes the decibel path with 20 log10 of it
        (0 the notch, a negative factor the NaN design). */
    LanePair processAtPeakGain (LanePair x, double newPeakGain) noexcept
    {
        if (newPeakGain != peakGain || filterInitialised != 1)
            takePeakGain (newPeakGain);

        return filter (x);
    }

    LanePair process (LanePair x) noexcept
    {
        if (filterInitialised != 1)
            takeValues (centreFrequency, bandwidth, gainDb);

        return filter (x);
    }

    /** Marks the object released; it is not meant to be stepped again. */
    void release() noexcept;

    const SectionCoefficients& getSection() const noexcept { return section; }
    double getCentreFrequency() const noexcept { return centreFrequency; }
    double getBandwidth() const noexcept { return bandwidth; }
    double getGainDb() const noexcept;
    bool isReleased() const noexcept { return released; }

private:
    /** One stereo sample through the section. An identity design (a gain of 0) whose states are zero
        passes a finite input unchanged (signed zeros aside), so the section is left out then; the
        states of an identity design run out to zero within two samples. */
    LanePair filter (LanePair x) noexcept
    {
        if (passesInput)
            return x;

        // The design always stores a0 = 1, so the section rule's normalisation never divides here.
        const auto y = stereoSectionStep (prepared, state, x);

        if (prepared.identity)
            passesInput = state.isZero();

        return y;
    }

    /** The writes of processSample, the redesign they call for, and the first sample's state reset. */
    void takeValues (double centreHz, double bandwidthHz, double newGainDb) noexcept;

    /** takeValues with the stored centre and bandwidth: for the gain-driven kind, whose gain moves
        nearly every sample while its owner's follower moves, a shorter way to the same design. */
    void takeGain (double newGainDb) noexcept;

    /** takeGain for a gain handed in as a factor. */
    void takePeakGain (double newPeakGain) noexcept;

    /** The short ways' end: the section just designed, in use on the running states. */
    void putSectionInUse() noexcept
    {
        prepared = prepareSection (section.b, section.a);
        passesInput = prepared.identity && state.isZero();
    }

    void writeFrequency (double& stored, double value, bool nanTolerant) noexcept;
    void writeValue (double& stored, double value, bool nanTolerant) noexcept;
    void redesign() noexcept;

    bool released = false;
    std::int32_t isInitialized = 0; // 0 constructed, 1 set up, 2 released
    bool propertiesChanged = false;
    Kind kind = Kind::full;

    double bandwidth = 0.0;       // Hz
    double centreFrequency = 0.0; // Hz
    double gainDb = 0.0;

    // The gain as a factor, when the last one came in as a factor (NaN when it came in decibels). A
    // factor taken the short way leaves gainDb NaN, worked out from the factor only when a decibel
    // path needs it.
    double peakGain = std::numeric_limits<double>::quiet_NaN();
    bool gainDbFromPeakGain = false;

    std::int32_t filterInitialised = 0;
    StereoSectionState state;
    SectionCoefficients section;
    PreparedSection prepared; // section, as the step runs it
    bool passesInput = false; // an identity design with zero states

    // The centre and bandwidth (Hz) the shape was worked out for; none yet.
    double shapeCentre = std::numeric_limits<double>::quiet_NaN();
    double shapeBandwidth = std::numeric_limits<double>::quiet_NaN();
    ParametricEqShape shape;
};
} // namespace tessaline
