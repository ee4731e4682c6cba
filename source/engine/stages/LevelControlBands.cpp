#include "engine/stages/LevelControlBands.h"

#include "engine/blocks/InstructionSet.h"
#include "engine/stages/StereoLanes.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"

namespace tessaline
{
namespace
{

    constexpr double driveGain = 1.12202;
    constexpr double presenceDriveGain = 0.7;

    constexpr double splitFrequencyFactor = 0.45;
    constexpr double band2Order = 1.0;
    constexpr double band1Order = 2.0;
    constexpr double plainCrossoverA = 120.0; // fa and fb when the band analysis is not used
    constexpr double plainCrossoverB = 880.0;
    constexpr double reservedThreshold = 0.5;
    constexpr double band2Gain = 1.2;

    constexpr double lowsLowest = 1.0;
    constexpr double lowsHighest = 1.5;
    constexpr double band1ScaleTop = 3.0;
    constexpr double band1ScaleLowest = 2.37137;
    constexpr double band1Trim = 0.707946;
    constexpr double tessalineBassLift = 1.2202;
    constexpr double tessalineBassThreshold = 0.5;

    constexpr double tightnessLowest = 0.0;
    constexpr double tightnessHighest = 1.0;
    constexpr double tightnessOffset = 0.1;
    constexpr double tightnessScaleHz = 150.0;
    constexpr double tightnessOrder = 1.0;
    constexpr double tightnessThreshold = 0.15;
    constexpr double tightenedBand1 = 0.707; // -3 dB while the low band swings fast

    constexpr double densityLowest = 0.05;
    constexpr double densityHighest = 1.0;
    constexpr double levelGain = 4.0;
    constexpr double levelTrim = 0.630957;
    constexpr double densityNormaliserScale = 5.89;
    constexpr double densityNormaliserLowest = 1.0;
    constexpr double densityNormaliserHighest = 2.8;
    constexpr double densityFloorLowest = 0.4216;
    constexpr double densityFloorHighest = 1.0;

    constexpr double band1HalfWeight = 0.5;
} // namespace

inline bool LevelControlBands::HighBand::update (CrossoverFilter<1>& split, double frequency) noexcept
{
    if (frequency == writtenFrequency)
        return false;

    redesign (split, frequency);
    return true;
}

TESSALINE_OUT_OF_LINE void LevelControlBands::HighBand::redesign (CrossoverFilter<1>& split, double frequency) noexcept
{
    writtenFrequency = frequency;
    split.setCrossoverFrequency (1, frequency);
    split.updateDesign();
    const auto& design = split.getDesign();
    const auto& sections0 = design.sections[0];
    sections = {};
    std::size_t count = 0;
    for (std::size_t k = 0; k < design.prepared[0].high.size(); ++k)
        if (! design.prepared[0].high[k].identity && count < sections.size())
            sections[count++] = { sections0.highNumerators[k], sections0.highDenominators[k] };
    polarity = sections0.polarity;
}

// The public form calls this, which the step can inline (a public function of a shared library
// could be replaced at load time, so the compiler does not inline it).
namespace
{
    double tightnessEdgeFor (double bassTightness) noexcept
    {
        return (limitTo (bassTightness, tightnessLowest, tightnessHighest) + tightnessOffset) * tightnessScaleHz;
    }
} // namespace

double LevelControlBands::tightnessFrequencyFor (double bassTightness) noexcept
{
    return tightnessEdgeFor (bassTightness);
}

void LevelControlBands::initialise() noexcept
{
    state = {};
    band2Split.setUp ({ 0.0 }, { band2Order });
    band1Split.setUp ({ 0.0 }, { band1Order });
    tightnessDesign.setUp ({ 0.0 }, { 0.0 });
    tightnessDesign.setCrossoverOrder (1, tightnessOrder, CrossoverCompare::plain);
    band2High = {};
    band1High = {};
    tightnessHigh = {};
}

void LevelControlBands::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestForm (*this, s, context);
}

inline void LevelControlBands::run (ChainSignals& s, const StageContext& context) noexcept
{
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

void LevelControlBands::endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromLevelControlBands& handBack) noexcept
{
    const auto& x3 = s.levelControlBand[2];
    const auto& x4 = s.levelControlBand[3];
    state.kWeightingInput = { std::max ({ band1HalfWeight * s.drivenQ1.left, s.a.left, x3.left, x4.left }),
                              std::max ({ band1HalfWeight * s.drivenQ1.right, s.a.right, x3.right, x4.right }) };
    handBack = { s.a, x3, x4 };
}
} // namespace tessaline
