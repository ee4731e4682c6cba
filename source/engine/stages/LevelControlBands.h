#pragma once

#include <limits>

#include "engine/ChainSignals.h"
#include "engine/blocks/CrossoverCascade.h"
#include "engine/blocks/CrossoverFilter.h"
#include "engine/blocks/KWeightingFilter.h"
#include "engine/blocks/LaneQuad.h"
#include "engine/blocks/LaneSections.h"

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

        // The splits' high bands and the weighting sections, as the stage runs them: X2's section
        // beside X1's first, the Bass Tightness section (its one lane twice) beside the weighting's
        // shelf, X1's second beside the weighting's high-pass.
        TransposedSectionLanes<LaneQuad> band2AndBand1High;
        TransposedSectionLanes<LaneQuad> tightnessAndWeightingShelf;
        TransposedSectionLanes<LaneQuad> band1HighAndWeightingHighPass;
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;

    /** The step itself; step runs it compiled for AVX where the processor has it. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromLevelControlBands& handBack) noexcept;

    /** The edge of the Bass Tightness detector: 15 Hz at 0 to 165 Hz at 1. */
    static double tightnessFrequencyFor (double bassTightness) noexcept;

    State state;

    // Set up by initialise. The stage runs the sections of their high bands itself (their low bands
    // are not used), leaving out the sections a design fills with the identity: an order of 1
    // designs one section, an order of 2 two.
    CrossoverFilter<1> band2Split; // order 1 at 0.45 fb: X2 is its high pair
    CrossoverFilter<1> band1Split; // order 2 at 0.45 fa: X1 is its high pair
    CrossoverFilter<1> tightnessDesign; // the mono Bass Tightness crossover

private:
    /** The sections of a split's high band that are not the identity (the identity where it has fewer
        than two), and its polarity, as its current design has them. */
    struct HighBand
    {
        std::array<SectionCoefficients, 2> sections {};
        double polarity = 1.0;
        double writtenFrequency = std::numeric_limits<double>::quiet_NaN(); // as last written, NaN before

        /** Writes the split's frequency (a value written before is passed over at once: writing it
            again changes nothing) and redesigns the split if that changed it. True when the sections
            were taken again. */
        bool update (CrossoverFilter<1>& split, double frequency) noexcept;
        void redesign (CrossoverFilter<1>& split, double frequency) noexcept;
    };

    HighBand band2High, band1High, tightnessHigh;
    TransposedSectionLanes<LaneQuad>::Coefficients band2AndBand1HighCoefficients {};
    TransposedSectionLanes<LaneQuad>::Coefficients tightnessAndWeightingShelfCoefficients {};
    TransposedSectionLanes<LaneQuad>::Coefficients band1HighAndWeightingHighPassCoefficients {};
};
} // namespace tessaline
