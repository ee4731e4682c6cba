#pragma once

#include <limits>

#include "engine/ChainSignals.h"
#include "engine/blocks/CrossoverCascade.h"
#include "engine/blocks/CrossoverFilter.h"
#include "engine/blocks/KWeightingFilter.h"

namespace tessaline
{
/** The band pairs the per-band level controls measure (X1 .. X4), the Bass Tightness detector and
    weightedLevel; hands A, X3 and X4 to the next sample's band drive. Nothing here is heard in the
    current sample. */
struct LevelControlBands
{
    /** Everything initialise resets, apart from the embedded objects (set up with it). */
    struct State
    {
        StereoPair kWeightingInput; // written at the end of the previous sample
        MonoCascadeState tightnessHighPass {};
        StereoCascadeState band2High {};
        StereoCascadeState band1High {};
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromLevelControlBands& handBack) noexcept;

    /** The edge of the Bass Tightness detector: 15 Hz at 0 to 165 Hz at 1. */
    static double tightnessFrequencyFor (double bassTightness) noexcept;

    State state;

    // Set up by initialise. The stage runs the sections of their high bands itself (their low bands
    // are not used), leaving out the sections a design fills with the identity.
    CrossoverFilter<1> band2Split; // order 1 at 0.45 fb: X2 is its high pair
    CrossoverFilter<1> band1Split; // order 2 at 0.45 fa: X1 is its high pair
    CrossoverFilter<1> tightnessDesign; // the mono Bass Tightness crossover

private:
    /** Which sections of a split's high band are not the identity, and its polarity, as its current
        design has them; brought up to date whenever the split is redesigned. */
    struct HighBand
    {
        std::array<std::size_t, 4> sections {};
        std::size_t count = 0;
        double polarity = 1.0;
        double writtenFrequency = std::numeric_limits<double>::quiet_NaN(); // as last written, NaN before

        /** Writes the split's frequency (a value written before is passed over at once: writing it
            again changes nothing), redesigns the split if that changed it, and takes its sections again. */
        void update (CrossoverFilter<1>& split, double frequency) noexcept;
    };

    HighBand band2High, band1High, tightnessHigh;
    RateTrackingKWeightingFilter kWeighting;
};
} // namespace tessaline
