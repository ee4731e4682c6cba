#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/ChainSignals.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/CrossoverFilter.h"
#include "engine/blocks/utilities/FastMath.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/filters/ParametricEqFilter.h"
#include "engine/blocks/filters/ShelvingFilter.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
/** The adaptive bass equaliser, crossovers A and B and the first five-band split; also
    the density, detail and lows controls of the sample. Steered by last sample's band analysis
    (context.feedback.bandAnalysis). */
struct BassEqualiserSplit
{
    static constexpr bool runsInQuads = false;

    /** Everything initialise resets: the stage keeps nothing of its own beyond its filter objects,
        which initialise sets up again. */
    struct State
    {
    };

    void initialise() noexcept;
    /** One sample, in the form of the chain it is compiled into. */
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

namespace bassEqualiserSplitDetail
{
    inline constexpr double switchOn = 0.5;

    // The bass equaliser.
    inline constexpr double peak90MinGainDb = 0.0;
    inline constexpr double peak90MaxGainDb = 2.0;
    inline constexpr double decibelsPerDecade = 20.0;

    inline constexpr double inputScale = 2.0;

    // Crossover A (80 or 90 Hz) and crossover B below it.
    inline constexpr int crossoverAOrder = 4;
    inline constexpr int crossoverBOrder = 2;
    inline constexpr double crossoverAControlScale = 55.0;
    inline constexpr double crossoverAOffsetHz = 300.0;
    inline constexpr double crossoverShrink = 0.55;
    inline constexpr double crossoverAMinHz = 75.0;
    inline constexpr double crossoverAMaxHz = 90.0;
    inline constexpr double crossoverAStepFraction = 0.1;
    inline constexpr double crossoverAStepHz = 10.0;
    inline constexpr double crossoverBRatio = 0.45;
    inline constexpr double minimumBoost = 1.0;

    // The five-band split.
    inline constexpr int splitMiddleOrder = 3;
    inline constexpr int splitHighestOrder = 6;
    inline constexpr double splitControlScale = 150.0;
    inline constexpr double split1OffsetHz = 1200.0;
    inline constexpr double split1MinHz = 280.0;
    inline constexpr double split1MaxHz = 600.0;
    inline constexpr double split2OffsetHz = 4300.0;
    inline constexpr double split2MinHz = 1000.0;
    inline constexpr double split2MaxHz = 4500.0;

    // The density control.
    inline constexpr double densityKnee1 = 0.4;
    inline constexpr double densityKnee2 = 0.65;
    inline constexpr double densityCompression = 0.725;
    inline constexpr double densityPercent = 100.0;
    inline constexpr double densityScale = 0.55;
    inline constexpr double densityUnit = 0.01;

    inline CrossoverFilter<1>::Pair toPair (const StereoPair& p) noexcept { return { p.left, p.right }; }
    inline StereoPair fromPair (const CrossoverFilter<1>::Pair& p) noexcept { return { p[0], p[1] }; }

    // The public forms call these, which the step can inline (a public function of a shared library
    // could be replaced at load time, so the compiler does not inline it).

    /** roundHalfAway for a frequency already limited to its range (a NaN control comes out at the
        lower limit): positive and far below 2^31, so the whole part by truncation and one more from
        a remainder of a half give the same value without the signs and the large values. */
    inline double roundLimited (double x) noexcept
    {
        const auto whole = static_cast<double> (static_cast<int> (x));
        return x - whole >= 0.5 ? whole + 1.0 : whole;
    }

    inline double crossoverAFrequencyFor (double crossoverControlA) noexcept
    {
        const auto f = limitTo (crossoverShrink * (crossoverAControlScale * crossoverControlA + crossoverAOffsetHz),
                                crossoverAMinHz, crossoverAMaxHz);
        return crossoverAStepHz * roundLimited (crossoverAStepFraction * f);
    }

    /** The two middle split frequencies side by side (split 1 in lane 0), each rounded as
        roundLimited: the limited values are at least 280 Hz, where x + 0.5 is exact unless it reaches
        the next power of two, and then its rounding cannot carry it past the whole number x rounds to,
        so adding one half and dropping the fraction gives the same. */
    inline LanePair splitFrequenciesFor (LanePair crossoverControls) noexcept
    {
        const auto hertz = LanePair::both (crossoverShrink)
                         * (LanePair::both (splitControlScale) * crossoverControls + LanePair::of (split1OffsetHz, split2OffsetHz));
        const auto limited = limitTo (hertz, LanePair::of (split1MinHz, split2MinHz), LanePair::of (split1MaxHz, split2MaxHz));
        return wholePartOfSmall (limited + LanePair::both (0.5));
    }

    inline double splitFrequency1For (double crossoverControl1) noexcept
    {
        return splitFrequenciesFor (LanePair::both (crossoverControl1)).lane0();
    }

    inline double splitFrequency2For (double crossoverControl2) noexcept
    {
        return splitFrequenciesFor (LanePair::both (crossoverControl2)).lane1();
    }

    inline double densityControlFor (double densitySmoothed, double startupRamp) noexcept
    {
        const auto d1 = densitySmoothed <= densityKnee1 ? densitySmoothed : std::sqrt (densityCompression * densitySmoothed);
        const auto d2 = d1 <= densityKnee2 ? d1 : std::sqrt (densityCompression * d1);
        return roundHalfAway (densityPercent * densityScale * d2) * densityUnit * startupRamp;
    }
} // namespace bassEqualiserSplitDetail

inline void BassEqualiserSplit::run (ChainSignals& s, const StageContext& context) noexcept
{
    using namespace bassEqualiserSplitDetail;

    const auto& inputs = context.inputs;
    const auto& analysis = context.feedback.bandAnalysis;
    const auto bassOn = inputs.tessalineBass > switchOn;

    const auto y = LanePair::both (inputScale) * lanesOf (s.codecOut);

    // The equaliser runs every sample, so its sections are settled whenever Tessaline Bass comes on.
    const auto lowShelved = lowShelf.process (y);
    s.lowShelved = stereoOf (lowShelved);
    // The equaliser's gain g comes as a factor. The 45 Hz peak takes -20 log10 g dB, its inverse as a
    // factor; the 90 Hz peak takes 20 log10 g dB limited to [0, 2], which is 0 for every g up to 1
    // (the band analysis never hands on more) and for a NaN, so the logarithm is only taken above 1.
    const auto gain = analysis.bassEqGain;
    const auto peak90GainDb = gain > 1.0 ? limitTo (decibelsPerDecade * std::log10 (gain), peak90MinGainDb, peak90MaxGainDb)
                                         : peak90MinGainDb;
    const auto peak90Out = peak90.process (peak45.processAtPeakGain (lowShelved, 1.0 / gain), peak90GainDb);
    s.peak90Out = stereoOf (peak90Out);

    const auto equalised = peak180.process (peak90Out);
    const auto shaped = stereoOf (bassOn ? equalised : y);

    const auto frequencyA = crossoverAFrequencyFor (analysis.crossoverControlA);
    CrossoverFilter<1>::Bands bandsA, bandsB;
    crossoverA.processWithParameters<crossoverAOrder> (toPair (shaped), frequencyA, crossoverAOrder, bandsA);
    s.crossoverALow = fromPair (bandsA[0]);
    s.crossoverAHigh = fromPair (bandsA[1]);

    crossoverB.processWithParameters<crossoverBOrder> (bandsA[0], crossoverBRatio * frequencyA, crossoverBOrder, bandsB);
    s.crossoverBHigh = fromPair (bandsB[1]);

    auto boosted = shaped;
    if (bassOn)
    {
        const auto wu = std::max (analysis.bassBoost, minimumBoost);
        boosted = { wu * s.crossoverALow.left + s.crossoverAHigh.left, wu * s.crossoverALow.right + s.crossoverAHigh.right };
    }

    CrossoverFilter<4>::Bands bands;
    // The 120 and 7,500 Hz points are set up once and never move.
    const auto middleFrequencies = splitFrequenciesFor (LanePair::of (analysis.crossoverControl1, analysis.crossoverControl2));
    fiveBandSplit.processWithFixedOuterPoints<splitMiddleOrder, splitMiddleOrder, splitHighestOrder> (
        toPair (boosted), middleFrequencies.lane0(), middleFrequencies.lane1(), bands);
    for (std::size_t b = 0; b < bands.size(); ++b)
        s.firstSplit[b] = fromPair (bands[b]);

    s.densityControl = densityControlFor (s.densitySmoothed, s.startupRamp);
    s.detailRamped = s.startupRamp * inputs.detail;
    s.lowsRamped = s.startupRamp * inputs.lowsGain;
}
} // namespace tessaline
