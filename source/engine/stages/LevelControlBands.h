#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ChainSignals.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/CrossoverCascade.h"
#include "engine/blocks/filters/CrossoverFilter.h"
#include "engine/blocks/filters/KWeightingFilter.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
/** The band pairs the per-band level controls measure (X1 .. X4), the Bass Tightness detector and
    weightedLevel; hands A, X3 and X4 to the next sample's band drive. Nothing here is heard in the
    current sample. */
struct LevelControlBands
{
    static constexpr bool runsInQuads = false;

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
    /** One sample, in the form of the chain it is compiled into. */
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

namespace levelControlBandsDetail
{
    inline constexpr double driveGain = 1.12202;
    inline constexpr double presenceDriveGain = 0.7;

    inline constexpr double splitFrequencyFactor = 0.45;
    inline constexpr double plainCrossoverA = 120.0; // fa and fb when the band analysis is not used
    inline constexpr double plainCrossoverB = 880.0;
    inline constexpr double reservedThreshold = 0.5;
    inline constexpr double band2Gain = 1.2;

    inline constexpr double lowsLowest = 1.0;
    inline constexpr double lowsHighest = 1.5;
    inline constexpr double band1ScaleTop = 3.0;
    inline constexpr double band1ScaleLowest = 2.37137;
    inline constexpr double band1Trim = 0.707946;
    inline constexpr double tessalineBassLift = 1.2202;
    inline constexpr double tessalineBassThreshold = 0.5;

    inline constexpr double tightnessLowest = 0.0;
    inline constexpr double tightnessHighest = 1.0;
    inline constexpr double tightnessOffset = 0.1;
    inline constexpr double tightnessScaleHz = 150.0;
    inline constexpr double tightnessThreshold = 0.15;
    inline constexpr double tightenedBand1 = 0.707; // -3 dB while the low band swings fast

    inline constexpr double densityLowest = 0.05;
    inline constexpr double densityHighest = 1.0;
    inline constexpr double levelGain = 4.0;
    inline constexpr double levelTrim = 0.630957;
    inline constexpr double densityNormaliserScale = 5.89;
    inline constexpr double densityNormaliserLowest = 1.0;
    inline constexpr double densityNormaliserHighest = 2.8;
    inline constexpr double densityFloorLowest = 0.4216;
    inline constexpr double densityFloorHighest = 1.0;

    inline constexpr double band1HalfWeight = 0.5;

    // The public form calls this, which the step can inline (a public function of a shared library
    // could be replaced at load time, so the compiler does not inline it).
    inline double tightnessEdgeFor (double bassTightness) noexcept
    {
        return (limitTo (bassTightness, tightnessLowest, tightnessHighest) + tightnessOffset) * tightnessScaleHz;
    }
} // namespace levelControlBandsDetail

inline bool LevelControlBands::HighBand::update (CrossoverFilter<1>& split, double frequency) noexcept
{
    if (frequency == writtenFrequency)
        return false;

    redesign (split, frequency);
    return true;
}

inline void LevelControlBands::run (ChainSignals& s, const StageContext& context) noexcept
{
    using namespace levelControlBandsDetail;

    const auto& inputs = context.inputs;

    // 1. Drive factors.
    const auto dA = std::max (0.0, driveGain * s.driveSum);
    const auto dH = std::max (0.0, driveGain * s.driveSum * std::max (1.0, s.highsFactor));
    const auto dP = std::max (0.0, presenceDriveGain * s.driveSum * std::max (1.0, s.highsFactor));

    // 2. The band pairs with their level-control gains.
    const auto a = lanesOf (s.bandGain2) * LanePair::both (s.band2Gain) * lanesOf (s.q[1]) * LanePair::both (dA);
    const auto x3 = lanesOf (s.bandGain3) * lanesOf (s.q[2]) * LanePair::both (dH);
    const auto x4 = max (LanePair::both (0.0), lanesOf (s.bandGain4)) * lanesOf (s.q[3]) * LanePair::both (dP);
    s.a = stereoOf (a);

    const auto usesAnalysis = inputs.reservedInput > reservedThreshold;
    const auto fa = usesAnalysis ? s.crossoverFrequencyA : plainCrossoverA;
    const auto fb = usesAnalysis ? s.crossoverFrequencyB : plainCrossoverB;

    // 3. and 4. The splits' high bands through their current designs (the orders never change: they
    // were written by initialise), with the Bass Tightness high-pass on the low band's peak.
    const auto band2Changed = band2High.update (band2Split, splitFrequencyFactor * fb);
    const auto band1Changed = band1High.update (band1Split, splitFrequencyFactor * fa);
    const auto tightnessChanged = tightnessHigh.update (tightnessDesign, tightnessEdgeFor (inputs.bassTightness));
    using Coefficients = TransposedSectionLanes<LaneQuad>::Coefficients;
    if (band2Changed || band1Changed)
        band2AndBand1HighCoefficients = Coefficients::sideBySide (band2High.sections[0], band1High.sections[0]);
    if (tightnessChanged)
        tightnessAndWeightingShelfCoefficients = Coefficients::sideBySide (tightnessHigh.sections[0], kWeightingPreFilter);
    if (band1Changed)
        band1HighAndWeightingHighPassCoefficients = Coefficients::sideBySide (band1High.sections[1], kWeightingHighPass);

    // 6. (its filter) The K-weighted level of last sample's band maximum, against the spread
    // reference, beside the bands.
    const auto kInput = lanesOf (state.kWeightingInput) / LanePair::both (s.spreadReference);
    const auto swing = std::max (std::abs (s.drivenQ1.left), std::abs (s.drivenQ1.right));
    const auto first = state.band2AndBand1High.process (quadOfPairs<LaneQuad> (a, lanesOf (s.drivenQ1)), band2AndBand1HighCoefficients);
    const auto tightnessAndShelf = state.tightnessAndWeightingShelf.process (quadOfPairs<LaneQuad> (LanePair::both (swing), kInput),
                                                                             tightnessAndWeightingShelfCoefficients);
    const auto second = state.band1HighAndWeightingHighPass.process (quadOfPairs<LaneQuad> (upperPair (first), upperPair (tightnessAndShelf)),
                                                                     band1HighAndWeightingHighPassCoefficients);
    const auto band1 = LanePair::both (band1High.polarity) * lowerPair (second);
    const auto tightness = tightnessHigh.polarity * lowerPair (tightnessAndShelf).lane0();

    // X2, the part of A above 0.45 fb.
    const auto x2 = LanePair::both (band2Gain) * (LanePair::both (band2High.polarity) * lowerPair (first));

    // X1, the driven band 1 above 0.45 fa, scaled down as Lows rises; a fast swing of the low band
    // lowers it further.
    const auto lows = limitTo (s.lowsRamped, lowsLowest, lowsHighest);
    const auto t = limitTo (band1ScaleTop - (lows * lows - 1.0), band1ScaleLowest, band1ScaleTop);
    const auto tessalineBass = inputs.tessalineBass > tessalineBassThreshold;
    auto x1 = LanePair::both (t) * band1 * LanePair::both (band1Trim);
    if (tessalineBass)
        x1 = x1 * LanePair::both (tessalineBassLift);

    // 5. Bass Tightness: a high-pass at 15 .. 165 Hz on the low band's peak; a fast swing lowers X1.
    if (tessalineBass && tightness > tightnessThreshold)
        x1 = x1 * LanePair::both (tightenedBand1);

    s.levelControlBand = { stereoOf (x1), stereoOf (x2), stereoOf (x3), stereoOf (x4) };

    // 6. The weighted level.
    const auto c0 = limitTo (s.densityControl, densityLowest, densityHighest);
    const auto nA = limitTo (std::sqrt (densityNormaliserScale * c0), densityNormaliserLowest, densityNormaliserHighest);
    const auto nB = limitTo (c0, densityFloorLowest, densityFloorHighest);
    const auto weighted = abs (LanePair::both (levelTrim) * upperPair (second));
    s.weightedLevel = levelGain * std::max (weighted.lane0(), weighted.lane1()) / (nA * nB * c0);
}

inline void LevelControlBands::endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromLevelControlBands& handBack) noexcept
{
    using namespace levelControlBandsDetail;

    const auto& x3 = s.levelControlBand[2];
    const auto& x4 = s.levelControlBand[3];
    state.kWeightingInput = { std::max ({ band1HalfWeight * s.drivenQ1.left, s.a.left, x3.left, x4.left }),
                              std::max ({ band1HalfWeight * s.drivenQ1.right, s.a.right, x3.right, x4.right }) };
    handBack = { s.a, x3, x4 };
}
} // namespace tessaline
