#include "engine/stages/BandGates.h"

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/LevelFollowers.h"
#include "engine/blocks/NonFiniteStates.h"
#include "engine/stages/StereoLanes.h"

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

    // The constants of the lane operations in both lanes, kept in memory for the operations to read.
    namespace lanes
    {
        const auto zero = LanePair::both (0.0);
        const auto one = LanePair::both (1.0);
        const auto levelScale = LanePair::both (tessaline::levelScale);
        const auto meanFollowerRate = LanePair::both (tessaline::meanFollowerRate);
        const auto clippedLevelRange = LanePair::both (tessaline::clippedLevelRange);
        const auto belowClippedLevelRange = LanePair::both (-tessaline::clippedLevelRange);
        const auto splitDifferenceFloor = LanePair::both (tessaline::splitDifferenceFloor);
        const auto splitDifferenceRate = LanePair::both (tessaline::splitDifferenceRate);
        const auto levelFollowerMargin = LanePair::both (tessaline::levelFollowerMargin);
        const auto controlFloor = LanePair::both (tessaline::controlFloor);
        const auto splitControlScale = LanePair::both (tessaline::splitControlScale);
        const auto splitControlSmoother = LaneOnePoleSection::Coefficients::of (tessaline::splitControlSmoother);
        const auto band1HighPass = LaneDirectFormCascade<BandGates::numHighPassSections>::of (band1HighPassSections);
        const auto band1HighPassGain = LanePair::both (tessaline::band1HighPassGain);
        const auto band1Lift = LanePair::both (tessaline::band1Lift);
        const auto magnitudeMinimum = LanePair::both (tessaline::magnitudeMinimum);
        const auto magnitudeMaximum = LanePair::both (tessaline::magnitudeMaximum);
        const auto smoother50Hz = LaneOnePoleSection::Coefficients::of (tessaline::smoother50Hz);
        const auto smoother3Hz = LaneOnePoleSection::Coefficients::of (tessaline::smoother3Hz);
        const auto smoother075Hz = LaneOnePoleSection::Coefficients::of (tessaline::smoother075Hz);
        const auto dominanceFloor = LanePair::both (tessaline::dominanceFloor);
        const auto dominanceBase = LanePair::both (tessaline::dominanceBase);
        const auto thresholdFloor = LanePair::both (tessaline::thresholdFloor);
    } // namespace lanes

    /** Each band's louder channel, limited to [1e-5, 1] and scaled: two bands' stereo pairs in, the
        two magnitudes out (the first band's in lane 0). */
    LanePair magnitudes (LanePair band, LanePair otherBand, double scale) noexcept
    {
        const auto lefts = LanePair::of (band.lane0(), otherBand.lane0());
        const auto rights = LanePair::of (band.lane1(), otherBand.lane1());
        return limitTo (max (abs (lefts), abs (rights)), lanes::magnitudeMinimum, lanes::magnitudeMaximum) * LanePair::both (scale);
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
    clearNonFiniteStates (band1HighPass, bands12Level50Hz, bands34Level50Hz, bands34Level3Hz, band4Level1Hz, ownDominance,
                          restDominance, dominance, overallFollower, splitSmoothersAB, splitSmootherC);
}

void BandGates::terminate() noexcept
{
    band3Weighting.release();
}

void BandGates::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestForm (*this, s, context);
}

inline void BandGates::run (ChainSignals& s, const StageContext& context) noexcept
{
    auto& st = state;
    const auto& inputs = context.inputs;
    const auto& q = s.q;
    const auto gateToZero = inputs.gateToZero > switchOn;

    // Split controls for the next sample's four-band split: each pair's lower band against its
    // upper. A band's followers are the same on both sides of it, so each runs once; bands 1 and 2
    // go side by side, then 3 and 4.
    const auto zero = lanes::zero;
    const auto levelOf = [&q] (std::size_t k, std::size_t l)
    {
        return lanes::levelScale * max (abs (LanePair::of (q[k].left, q[l].left)), abs (LanePair::of (q[k].right, q[l].right)));
    };
    const std::array<LanePair, 2> level { levelOf (0, 1), levelOf (2, 3) };
    std::array<LanePair, 2> difference {};
    for (std::size_t half = 0; half < 2; ++half)
    {
        auto mean = LanePair::load (&st.levelMean[2 * half]);
        mean = mean + lanes::meanFollowerRate * (level[half] - mean);
        mean.store (&st.levelMean[2 * half]);

        const auto clipped = limitTo (level[half], lanes::belowClippedLevelRange * mean, lanes::clippedLevelRange * mean);

        auto y = LanePair::load (&st.levelDifference[2 * half]);
        const auto d = max (lanes::splitDifferenceFloor, clipped - y);
        y = y + lanes::splitDifferenceRate * (selectLess (lanes::levelFollowerMargin, d - y, d, zero) - y);
        y.store (&st.levelDifference[2 * half]);
        difference[half] = max (lanes::controlFloor, y);
    }
    const auto controlsAB = lanes::splitControlScale
                          * splitSmoothersAB.lowPass (difference[0] - LanePair::of (difference[0].lane1(), difference[1].lane0()),
                                                      lanes::splitControlSmoother);
    const auto controlC = splitControlScale * splitSmootherC.lowPass (difference[1].lane0() - difference[1].lane1(), splitControlSmoother);
    st.next = { controlsAB.lane0(), controlsAB.lane1(), controlC };

    s.band2Gain = st.band2Gain;

    // Band levels against the Freeze Gate Threshold.
    const auto kd = detectorNumerator / s.gateReference * densityFactor (s.densityControl);

    const auto band1High = band1HighPass.process (lanesOf (q[0]), lanes::band1HighPass) * lanes::band1HighPassGain * lanes::band1Lift;
    const auto levels12 = bands12Level50Hz.lowPass (magnitudes (band1High, LanePair::both (s.band2Gain) * lanesOf (q[1]), kd), lanes::smoother50Hz);
    const auto l1 = levels12.lane0();
    const auto l2 = levels12.lane1();
    const auto l1s = gateToZero ? l1 : band1Weight * l1;

    StereoPair band3Weighted;
    band3Weighting.process (q[2].left, q[2].right, band3Weighted.left, band3Weighted.right);
    const auto m34 = magnitudes (lanesOf (band3Weighted), lanesOf (q[3]), kd);
    const auto fast34 = bands34Level50Hz.lowPass (m34, lanes::smoother50Hz);
    const auto slow34 = bands34Level3Hz.lowPass (m34, lanes::smoother3Hz);
    const auto l3Fast = fast34.lane0();
    const auto l3Slow = slow34.lane0();
    const auto l3 = gateToZero ? l3Fast : std::max (l3Fast, l3Slow);

    const auto a4 = s.detailRamped * band4Level1Hz.lowPass (m34.lane1(), smoother1Hz);
    const auto b4 = fast34.lane1();
    const auto c4 = slow34.lane1();
    const auto l4 = gateToZero ? std::max (a4, b4) : std::max ({ a4, b4, c4 });

    // How far each band stands above the others.
    const std::array<LanePair, 2> own { LanePair::of (band1Share * l1s, l2), LanePair::of (l3, l4) };
    const std::array<LanePair, 2> rest { LanePair::of (band1Share * (l2 + l3 + l4), l1s + l3 + l4), LanePair::of (l1s + l2 + l4, l1s + l2 + l3) };
    std::array<LanePair, 2> d {};
    for (std::size_t half = 0; half < 2; ++half)
    {
        const auto ownLevel = ownDominance[half].lowPass (max (lanes::dominanceFloor, own[half]), lanes::smoother075Hz);
        const auto restLevel = restDominance[half].lowPass (max (lanes::dominanceFloor, rest[half]), lanes::smoother075Hz);
        d[half] = dominance[half].lowPass (lanes::dominanceBase + max (zero, ownLevel - restLevel), lanes::smoother3Hz);
    }

    // The overall level follows the loudest band, weighted by its dominance.
    const auto weighted = max (own[0] / d[0], own[1] / d[1]);
    const auto x = std::max (weighted.lane0(), weighted.lane1());
    st.overallLevel = overallFollower.lowPass (x - st.overallLevel > overallRise ? x : 0.0, smoother0333Hz);
    const auto base = baseScale * st.overallLevel;

    const auto band4Factor = s.detailRamped > band4DetailSwitch || s.densityControl > band4DensitySwitch
                                 ? band4WideThreshold
                                 : band4NarrowThreshold;
    const auto band1Compared = ! gateToZero && inputs.tessalineBass > switchOn ? l1 * band1BassLift : l1;
    // A band is open while its level stands above its threshold: 1.0 or 0.0, bands 1 and 2 side by
    // side, then 3 and 4.
    const auto one = lanes::one;
    const auto floor = lanes::thresholdFloor;
    const auto baseLanes = LanePair::both (base);
    const std::array<LanePair, 2> open {
        selectLess (max (baseLanes * LanePair::of (band1Threshold, band2Threshold), floor), LanePair::of (band1Compared, band2Lift * l2), one, zero),
        selectLess (max (baseLanes * LanePair::of (band3Threshold, band4Factor), floor), LanePair::of (l3, l4), one, zero),
    };

    // Gate values from the programme presence of the gate detector.
    const auto present = s.levelPresent;
    const auto everyBandPasses = LanePair::both (present <= switchOn ? 1.0 : 0.0);
    const auto signalPresent = LanePair::both (s.signalPresent != 0.0 ? 1.0 : 0.0);
    const auto levelPresent = LanePair::both (present != 0.0 ? 1.0 : 0.0);
    const auto held = s.gateHold > switchOn;
    for (std::size_t half = 0; half < 2; ++half)
    {
        const auto p = max (everyBandPasses, signalPresent * open[half]);
        open[half].store (&s.bandOpen[2 * half]);
        p.store (&s.gateIntermediate[2 * half]);
        (held ? p : levelPresent * open[half]).store (&s.gateValue[2 * half]);
    }
}

void BandGates::endOfSample (const ChainSignals& s, const StageContext&, ChainFeedback::FromBandGates& handBack) noexcept
{
    handBack = state.next;
    state.band2Gain = limitTo (band2GainNumerator / (band2WidthScale * (s.crossoverFrequencyB - s.crossoverFrequencyA)),
                               band2GainMinimum, band2GainMaximum);
}
} // namespace tessaline
