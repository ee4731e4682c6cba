#pragma once

#include "engine/blocks/utilities/ModelRate.h"
#include "engine/blocks/filters/BiquadSection.h"

#include <array>
#include <cstdint>

namespace tessaline
{
/** Second-order low or high shelf with slope parameter S (audio equaliser cookbook form), a0 = 1.
    shelfType exactly ShelvingFilter::lowShelf (1) means a low shelf; any other value a high shelf. */
SectionCoefficients designShelvingFilter (double sampleRate, double gainDb, double slope, double cutoffHz,
                                          double shelfType) noexcept;

/** A shelving section for a stereo pair. The owner writes gain, slope and cut-off every sample; a new
    value redesigns before the next sample while the states run on. A cut-off that is negative or not
    finite is ignored, keeping the last valid design. */
class ShelvingFilter
{
public:
    static constexpr double lowShelf = 1.0;
    static constexpr double highShelf = 0.0;

    /** Designs the shelf at the model rate and clears the states. */
    void setUp (double shelfTypeToUse, double newGainDb, double newSlope, double newCutoffHz) noexcept;

    // A value equal to the stored one changes nothing, so only a different one takes the write.
    void setGainDb (double newGainDb) noexcept
    {
        if (newGainDb != gainDb)
            write (gainDb, newGainDb);
    }

    void setSlope (double newSlope) noexcept
    {
        if (newSlope != slope)
            write (slope, newSlope);
    }

    void setCutoffFrequency (double newCutoffHz) noexcept
    {
        if (newCutoffHz != cutoffFrequency)
            writeCutoffFrequency (newCutoffHz);
    }

    /** Redesigns if a write changed a value, then filters one stereo sample. */
    void processSample (double inLeft, double inRight, double& outLeft, double& outRight) noexcept
    {
        fromLanes (process (lanesOf (inLeft, inRight)), outLeft, outRight);
    }

    /** processSample for a pair already in lanes (left in lane 0). */
    LanePair process (LanePair x) noexcept
    {
        if (propertiesChanged)
            takeChanges();

        return stereoSectionStep (prepared, state, x);
    }

    void release() noexcept;

    const SectionCoefficients& getSection() const noexcept { return section; }
    double getGainDb() const noexcept { return gainDb; }
    double getSlope() const noexcept { return slope; }
    double getCutoffFrequency() const noexcept { return cutoffFrequency; }
    bool isReleased() const noexcept { return released; }

private:
    void write (double& stored, double value) noexcept;
    void writeCutoffFrequency (double newCutoffHz) noexcept;
    void takeChanges() noexcept;
    void design() noexcept;

    bool released = false;
    std::int32_t isInitialized = 0;
    bool propertiesChanged = false;

    double sampleRate = modelRate;
    double gainDb = 0.0;
    double slope = 0.0;
    double cutoffFrequency = 0.0; // Hz

    SectionCoefficients section;
    PreparedSection prepared; // section, as the step runs it
    double shelfType = highShelf;
    StereoSectionState state;
    bool isDesigned = false;
};
} // namespace tessaline
