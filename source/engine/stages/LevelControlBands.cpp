#include "engine/stages/LevelControlBands.h"

#include "engine/blocks/ModelRate.h"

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

inline void LevelControlBands::HighBand::update (CrossoverFilter<1>& split, double frequency) noexcept
{
    if (frequency == writtenFrequency && count != 0)
        return;

    writtenFrequency = frequency;
    split.setCrossoverFrequency (1, frequency);
    if (! split.hasPendingChanges() && split.getDesign().isInitialized == 1 && count != 0)
        return;

    split.updateDesign();
    const auto& design = split.getDesign();
    count = 0;
    for (std::size_t k = 0; k < design.prepared[0].high.size(); ++k)
        if (! design.prepared[0].high[k].identity)
            sections[count++] = k;
    polarity = design.sections[0].polarity;
}

double LevelControlBands::tightnessFrequencyFor (double bassTightness) noexcept
{
    return (limitTo (bassTightness, tightnessLowest, tightnessHighest) + tightnessOffset) * tightnessScaleHz;
}

void LevelControlBands::initialise() noexcept
{
    state = {};
    band2Split.setUp ({ 0.0 }, { band2Order });
    band1Split.setUp ({ 0.0 }, { band1Order });
    tightnessDesign.setUp ({ 0.0 }, { 0.0 });
    tightnessDesign.setCrossoverOrder (1, tightnessOrder, CrossoverCompare::plain);
    kWeighting.setUp (modelRate);
    band2High = {};
    band1High = {};
    tightnessHigh = {};
}

void LevelControlBands::step (ChainSignals& s, const StageContext& context) noexcept
{
    const auto& inputs = context.inputs;

    // 1. Drive factors.
    const auto dA = std::max (0.0, driveGain * s.driveSum);
    const auto dH = std::max (0.0, driveGain * s.driveSum * std::max (1.0, s.highsFactor));
    const auto dP = std::max (0.0, presenceDriveGain * s.driveSum * std::max (1.0, s.highsFactor));

    // 2. The band pairs with their level-control gains.
    s.a = { s.bandGain2.left * s.band2Gain * s.q[1].left * dA, s.bandGain2.right * s.band2Gain * s.q[1].right * dA };
    const StereoPair x3 { s.bandGain3.left * s.q[2].left * dH, s.bandGain3.right * s.q[2].right * dH };
    const StereoPair x4 { std::max (0.0, s.bandGain4.left) * s.q[3].left * dP, std::max (0.0, s.bandGain4.right) * s.q[3].right * dP };

    const auto usesAnalysis = inputs.reservedInput > reservedThreshold;
    const auto fa = usesAnalysis ? s.crossoverFrequencyA : plainCrossoverA;
    const auto fb = usesAnalysis ? s.crossoverFrequencyB : plainCrossoverB;

    // The splits' high bands through their current designs (the orders never change: they were
    // written by initialise).
    const auto highPair = [] (const CrossoverFilter<1>& split, const HighBand& band, StereoPair x, StereoCascadeState& cascade)
    {
        const auto& sections = split.getDesign().prepared[0].high;
        for (std::size_t i = 0; i < band.count; ++i)
            stereoPreparedStep (sections[band.sections[i]], x.left, x.right, cascade[band.sections[i]]);
        return StereoPair { band.polarity * x.left, band.polarity * x.right };
    };

    // 3. X2, the part of A above 0.45 fb.
    band2High.update (band2Split, splitFrequencyFactor * fb);
    const auto high2 = highPair (band2Split, band2High, s.a, state.band2High);
    const StereoPair x2 { band2Gain * high2.left, band2Gain * high2.right };

    // 4. X1, the driven band 1 above 0.45 fa, scaled down as Lows rises.
    band1High.update (band1Split, splitFrequencyFactor * fa);
    const auto high1 = highPair (band1Split, band1High, s.drivenQ1, state.band1High);
    const auto lows = limitTo (s.lowsRamped, lowsLowest, lowsHighest);
    const auto t = limitTo (band1ScaleTop - (lows * lows - 1.0), band1ScaleLowest, band1ScaleTop);
    const auto tessalineBass = inputs.tessalineBass > tessalineBassThreshold;
    StereoPair x1 { t * high1.left * band1Trim, t * high1.right * band1Trim };
    if (tessalineBass)
        x1 = { x1.left * tessalineBassLift, x1.right * tessalineBassLift };

    // 5. Bass Tightness: a high-pass at 15 .. 165 Hz on the low band's peak; a fast swing lowers X1.
    tightnessHigh.update (tightnessDesign, tightnessFrequencyFor (inputs.bassTightness));

    const auto& sections = tightnessDesign.getDesign().sections[0];
    auto swing = std::max (std::abs (s.drivenQ1.left), std::abs (s.drivenQ1.right));
    for (std::size_t i = 0; i < tightnessHigh.count; ++i)
    {
        const auto k = tightnessHigh.sections[i];
        auto& z = state.tightnessHighPass[k];
        biquadStep (sections.highNumerators[k], sections.highDenominators[k], swing, z[0], z[1], swing, z[0], z[1]);
    }
    swing *= tightnessHigh.polarity;

    if (tessalineBass && swing > tightnessThreshold)
        x1 = { x1.left * tightenedBand1, x1.right * tightenedBand1 };

    s.levelControlBand = { x1, x2, x3, x4 };

    // 6. The K-weighted level of last sample's band maximum, against the spread reference.
    double kLeft, kRight;
    kWeighting.process (state.kWeightingInput.left / s.spreadReference, state.kWeightingInput.right / s.spreadReference,
                        modelRate, kLeft, kRight);
    const auto c0 = limitTo (s.densityControl, densityLowest, densityHighest);
    const auto nA = limitTo (std::sqrt (densityNormaliserScale * c0), densityNormaliserLowest, densityNormaliserHighest);
    const auto nB = limitTo (c0, densityFloorLowest, densityFloorHighest);
    s.weightedLevel = levelGain * std::max (std::abs (levelTrim * kLeft), std::abs (levelTrim * kRight)) / (nA * nB * c0);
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
