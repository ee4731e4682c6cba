#include "engine/stages/BandGates.h"

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/LevelFollowers.h"
#include "engine/blocks/NonFiniteStates.h"

#include <algorithm>
#include <cmath>

namespace tessaline
{
namespace
{
    constexpr double switchOn = 0.5;

    // Split controls.
    constexpr double levelScale = 1.45;
    constexpr double splitDifferenceRate = 0.0009;
    constexpr double splitDifferenceFloor = 1e-11;
    constexpr double controlFloor = 0.001;

    // The second band's gain for the next sample, from the width of band 2.
    constexpr double band2GainNumerator = 6.0;
    constexpr double band2WidthScale = 0.01;
    constexpr double band2GainMinimum = 1.0;
    constexpr double band2GainMaximum = 3.16228;

    // Detector scale.
    constexpr double detectorNumerator = 7.07946;
    constexpr double densityStep1 = 0.42;
    constexpr double densityStep2 = 0.49;
    constexpr double densityStep3 = 0.66;
    constexpr double densityFactorBase = 1.0;
    constexpr double densityFactorMiddle = 1.882;
    constexpr double densityFactorPeak = 3.16228;

    // Band levels.
    constexpr double magnitudeMinimum = 1e-05;
    constexpr double magnitudeMaximum = 1.0;
    constexpr std::array<DirectFormCoefficients, BandGates::numHighPassSections> band1HighPassSections {
        DirectFormCoefficients::highPass (0.999751387865605, -1.99949341775933, 0.99951213370309),
        DirectFormCoefficients::highPass (0.99915015618174, -1.99828915209354, 0.998311472633417),
        DirectFormCoefficients::highPass (0.998080454600901, -1.99614468670509, 0.996177131698514),
        DirectFormCoefficients::highPass (0.995575662170035, -1.99112162473737, 0.991181023942771),
        DirectFormCoefficients::highPass (0.989921755330982, -1.97978245992334, 0.979904561400588),
    };
    constexpr double band1HighPassGain = 0.998849369936505;
    constexpr double band1Lift = 1.25893;
    constexpr double band1Weight = 0.251188643150958; // -12 dB while "Gate to Zero" is off

    constexpr OnePoleCoefficients smoother50Hz { 0.00326182967870414, 0.993476340642592 };
    constexpr OnePoleCoefficients smoother3Hz { 0.000196310997797883, 0.999607378004404 };
    constexpr OnePoleCoefficients smoother1Hz { 6.54455636411128e-05, 0.999869108872718 };
    constexpr OnePoleCoefficients smoother075Hz { 4.90849757986499e-05, 0.999901830048403 };
    constexpr OnePoleCoefficients smoother0333Hz { 2.17943240348176e-05, 0.99995641135193 };

    // Dominance and overall level.
    constexpr double band1Share = 0.68;
    constexpr double dominanceFloor = 1e-05;
    constexpr double dominanceBase = 1.0;
    constexpr double overallRise = 0.0001;
    constexpr double baseScale = 0.562;

    // Open thresholds.
    constexpr double thresholdFloor = 0.0001;
    constexpr double band4WideThreshold = 0.316228;
    constexpr double band4NarrowThreshold = 0.177828;
    constexpr double band4DetailSwitch = 0.6;
    constexpr double band4DensitySwitch = 0.32;
    constexpr double band3Threshold = 0.89;
    constexpr double band2Lift = 1.41254;
    constexpr double band2Threshold = 1.25893;
    constexpr double band1BassLift = 1.41253754462275;
    constexpr double band1Threshold = 1.49624;

    double magnitude (const StereoPair& p, double scale) noexcept
    {
        return limitTo (std::max (std::abs (p.left), std::abs (p.right)), magnitudeMinimum, magnitudeMaximum) * scale;
    }
} // namespace

double BandGates::densityFactor (double densityControl) noexcept
{
    if (densityControl <= densityStep1)
        return densityFactorBase;
    if (densityControl <= densityStep2)
        return densityFactorMiddle;
    if (densityControl <= densityStep3)
        return densityFactorPeak;
    return densityFactorMiddle;
}

void BandGates::initialise() noexcept
{
    state = {};
    band3Weighting.setUp (kWeightingDesignRate);
    clearNonFiniteStates (band1HighPass, level50Hz, band3Level3Hz, band4Level3Hz, band4Level1Hz, ownDominance,
                          restDominance, dominance, overallFollower, splitSmoother);
}

void BandGates::terminate() noexcept
{
    band3Weighting.release();
}

void BandGates::step (ChainSignals& s, const StageContext& context) noexcept
{
    auto& st = state;
    const auto& inputs = context.inputs;
    const auto& q = s.q;
    const auto gateToZero = inputs.gateToZero > switchOn;

    // Split controls for the next sample's four-band split: each pair's lower band against its upper.
    std::array<double, numBands> level {};
    for (std::size_t k = 0; k < numBands; ++k)
        level[k] = levelScale * std::max (std::abs (q[k].left), std::abs (q[k].right));

    std::array<double, 3> control {};
    for (std::size_t pair = 0; pair < 3; ++pair)
    {
        auto& f = st.split[pair];
        f.lowerMean = meanFollower (f.lowerMean, level[pair]);
        f.upperMean = meanFollower (f.upperMean, level[pair + 1]);
        f.lowerDifference = differenceFollower (f.lowerDifference, clippedLevel (level[pair], f.lowerMean),
                                                splitDifferenceRate, splitDifferenceFloor);
        f.upperDifference = differenceFollower (f.upperDifference, clippedLevel (level[pair + 1], f.upperMean),
                                                splitDifferenceRate, splitDifferenceFloor);
        control[pair] = splitControlScale * splitSmoother[pair].lowPass (
            std::max (controlFloor, f.lowerDifference) - std::max (controlFloor, f.upperDifference), splitControlSmoother);
    }
    st.next = { control[0], control[1], control[2] };

    s.band2Gain = st.band2Gain;

    // Band levels against the Freeze Gate Threshold.
    const auto kd = detectorNumerator / s.gateReference * densityFactor (s.densityControl);

    StereoPair band1High = q[0];
    for (std::size_t section = 0; section < numHighPassSections; ++section)
    {
        band1High.left = band1HighPass[0][section].process (band1High.left, band1HighPassSections[section]);
        band1High.right = band1HighPass[1][section].process (band1High.right, band1HighPassSections[section]);
    }
    band1High = { band1High.left * band1HighPassGain * band1Lift, band1High.right * band1HighPassGain * band1Lift };
    const auto l1 = level50Hz[0].lowPass (magnitude (band1High, kd), smoother50Hz);
    const auto l1s = gateToZero ? l1 : band1Weight * l1;

    const auto l2 = level50Hz[1].lowPass (magnitude ({ s.band2Gain * q[1].left, s.band2Gain * q[1].right }, kd), smoother50Hz);

    StereoPair band3Weighted;
    band3Weighting.process (q[2].left, q[2].right, band3Weighted.left, band3Weighted.right);
    const auto m3 = magnitude (band3Weighted, kd);
    const auto l3Fast = level50Hz[2].lowPass (m3, smoother50Hz);
    const auto l3Slow = band3Level3Hz.lowPass (m3, smoother3Hz);
    const auto l3 = gateToZero ? l3Fast : std::max (l3Fast, l3Slow);

    const auto m4 = magnitude (q[3], kd);
    const auto a4 = s.detailRamped * band4Level1Hz.lowPass (m4, smoother1Hz);
    const auto b4 = level50Hz[3].lowPass (m4, smoother50Hz);
    const auto c4 = band4Level3Hz.lowPass (m4, smoother3Hz);
    const auto l4 = gateToZero ? std::max (a4, b4) : std::max ({ a4, b4, c4 });

    // How far each band stands above the others.
    const std::array<double, numBands> own { band1Share * l1s, l2, l3, l4 };
    const std::array<double, numBands> rest { band1Share * (l2 + l3 + l4), l1s + l3 + l4, l1s + l2 + l4, l1s + l2 + l3 };
    std::array<double, numBands> d {};
    for (std::size_t k = 0; k < numBands; ++k)
    {
        const auto ownLevel = ownDominance[k].lowPass (std::max (dominanceFloor, own[k]), smoother075Hz);
        const auto restLevel = restDominance[k].lowPass (std::max (dominanceFloor, rest[k]), smoother075Hz);
        d[k] = dominance[k].lowPass (dominanceBase + std::max (0.0, ownLevel - restLevel), smoother3Hz);
    }

    // The overall level follows the loudest band, weighted by its dominance.
    const auto x = std::max ({ band1Share * l1s / d[0], l2 / d[1], l3 / d[2], l4 / d[3] });
    st.overallLevel = overallFollower.lowPass (x - st.overallLevel > overallRise ? x : 0.0, smoother0333Hz);
    const auto base = baseScale * st.overallLevel;

    const auto band4Factor = s.detailRamped > band4DetailSwitch || s.densityControl > band4DensitySwitch
                                 ? band4WideThreshold
                                 : band4NarrowThreshold;
    const auto band1Compared = ! gateToZero && inputs.tessalineBass > switchOn ? l1 * band1BassLift : l1;
    const std::array<bool, numBands> open {
        band1Compared > std::max (base * band1Threshold, thresholdFloor),
        band2Lift * l2 > std::max (base * band2Threshold, thresholdFloor),
        l3 > std::max (base * band3Threshold, thresholdFloor),
        l4 > std::max (base * band4Factor, thresholdFloor),
    };

    // Gate values from the programme presence of the gate detector.
    const auto present = s.levelPresent;
    for (std::size_t k = 0; k < numBands; ++k)
    {
        const auto p = present <= switchOn ? 1.0 : (s.signalPresent != 0.0 && open[k] ? 1.0 : 0.0);
        s.bandOpen[k] = open[k] ? 1.0 : 0.0;
        s.gateIntermediate[k] = p;
        s.gateValue[k] = s.gateHold > switchOn ? p : (present != 0.0 && open[k] ? 1.0 : 0.0);
    }
}

void BandGates::endOfSample (const ChainSignals& s, const StageContext&, ChainFeedback::FromBandGates& handBack) noexcept
{
    handBack = state.next;
    state.band2Gain = limitTo (band2GainNumerator / (band2WidthScale * (s.crossoverFrequencyB - s.crossoverFrequencyA)),
                               band2GainMinimum, band2GainMaximum);
}
} // namespace tessaline
