#pragma once

#include "engine/ChainSignals.h"
#include "engine/blocks/CrossoverFilter.h"
#include "engine/blocks/ParametricEqFilter.h"
#include "engine/blocks/ShelvingFilter.h"

namespace tessaline
{
/** The adaptive bass equaliser, crossovers A and B and the first five-band split; also
    the density, detail and lows controls of the sample. Steered by last sample's band analysis
    (context.feedback.bandAnalysis). */
struct BassEqualiserSplit
{
    /** Everything initialise resets: the stage keeps nothing of its own beyond its filter objects,
        which initialise sets up again. */
    struct State
    {
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;

    /** The step itself; step runs it compiled for AVX where the processor has it. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&) noexcept {}

    /** Marks the filter objects released (the model's terminate); nothing is freed. */
    void terminate() noexcept;


    /** The rounded crossover frequencies the band analysis of the previous sample asks for. */
    static double crossoverAFrequency (double crossoverControlA) noexcept;
    static double splitFrequency1 (double crossoverControl1) noexcept;
    static double splitFrequency2 (double crossoverControl2) noexcept;

    /** The density control later stages share, from the smoothed Density and the start-up ramp. */
    static double densityControl (double densitySmoothed, double startupRamp) noexcept;

    State state;

    // Set up by initialise; their section states run on through every redesign.
    ShelvingFilter lowShelf;
    ParametricEqFilter peak45;
    ParametricEqFilter peak90;
    ParametricEqFilter peak180;
    CrossoverFilter<1> crossoverA;
    CrossoverFilter<1> crossoverB;
    CrossoverFilter<4> fiveBandSplit;
};
} // namespace tessaline
