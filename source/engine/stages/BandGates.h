#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "engine/ChainSignals.h"
#include "engine/blocks/lanes/AlignedLanes.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/filters/KWeightingFilter.h"
#include "engine/blocks/lanes/LaneConstants.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/dynamics/LevelFollowers.h"
#include "engine/blocks/filters/OnePoleSection.h"
#include "engine/blocks/filters/SharedFilters.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
/** Band levels against the overall level and the gate detector: gate values G1 .. G4, the
    split controls for the next sample and the second band's gain. */
struct BandGates
{
    static constexpr bool runsInQuads = true;

    static constexpr std::size_t numBands = 4;
    static constexpr std::size_t numHighPassSections = 5;
    static constexpr std::size_t numWeightingSections = 2;

    /** Everything initialise resets. */
    struct State
    {
        // Each band's level followers, which steer the split points on either side of it: the mean
        // follower and the difference follower over the clipped level.
        alignas (laneQuadAlignment) std::array<double, numBands> levelMean {};
        alignas (laneQuadAlignment) std::array<double, numBands> levelDifference {};
        ChainFeedback::FromBandGates next; // the split controls for the next sample
        double band2Gain = 0.0;            // applied to Q2 in the next sample
        double overallLevel = 0.0;         // A, the stored output of its follower
    };

    void initialise() noexcept;
    /** One sample, four bands at a time in the chain's four-lane type Quad. */
    template <typename Quad>
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromBandGates& handBack) noexcept;

    /** Marks the filter objects released (the model's terminate); nothing is freed. */
    void terminate() noexcept;

    /** The factor the density control puts on the detector scale. */
    static double densityFactor (double densityControl) noexcept;

    State state;

    // Set up by initialise and released by terminate: band 3's weighting filter object. Its two
    // sections run beside band 1's first two high-pass sections (bandFilters), so its own states
    // stay at rest.
    KWeightingFilter band3Weighting;

    // Runs on across initialise: the band filters, the level and dominance smoothers, the follower
    // behind the overall level and the split-control smoothers. Quads run four bands side by side
    // (band 1 in lane 0); band 1's high-pass runs both channels (left in lane 0), its first two
    // sections in bandFilters beside band 3's weighting sections (lanes 2 and 3).
    std::array<FullDirectFormSectionLanes<LaneQuad>, numWeightingSections> bandFilters;
    LaneDirectFormCascade<numHighPassSections - numWeightingSections> band1HighPassRest;
    OnePoleSectionLanes<LaneQuad> level50Hz;         // L1, L2, L3 (fast), L4's 50 Hz part
    OnePoleSectionLanes<LaneQuad> slowLevels;        // L3 and L4's 3 Hz parts, L4's 1 Hz part (twice)
    OnePoleSectionLanes<LaneQuad> ownDominance;      // 0.75 Hz
    OnePoleSectionLanes<LaneQuad> restDominance;     // 0.75 Hz
    OnePoleSectionLanes<LaneQuad> dominance;         // 3 Hz: d1 .. d4
    OnePoleSection overallFollower;                  // 0.333 Hz
    OnePoleSectionLanes<LaneQuad> splitSmoothers;    // 0.07 Hz: A, B, C (the fourth lane unused)
};

namespace bandGatesDetail
{
    inline constexpr double switchOn = 0.5;

    // Split controls.
    inline constexpr double levelScale = 1.45;
    inline constexpr double splitDifferenceRate = 0.0009; // per sample: a time constant of about 23 ms
    inline constexpr double splitDifferenceFloor = 1e-11;
    inline constexpr double controlFloor = 0.001;

    // The second band's gain for the next sample, from the width of band 2.
    inline constexpr double band2GainNumerator = 6.0;
    inline constexpr double band2WidthScale = 0.01;
    inline constexpr double band2GainMinimum = 1.0;
    inline constexpr double band2GainMaximum = 3.16228;

    // Detector scale.
    inline constexpr double detectorNumerator = 7.07946;
    inline constexpr double densityStep1 = 0.42;
    inline constexpr double densityStep2 = 0.49;
    inline constexpr double densityStep3 = 0.66;
    inline constexpr double densityFactorBase = 1.0;
    inline constexpr double densityFactorMiddle = 1.882;
    inline constexpr double densityFactorPeak = 3.16228;

    // Band levels.
    inline constexpr double magnitudeMinimum = 1e-05;
    inline constexpr double magnitudeMaximum = 1.0;
    // A tenth-order high-pass: five sections with their poles at 33, 36, 44, 59 and 85 Hz (Q 8.9, 2.8,
    // 1.5, 0.87 and 0.55).
    inline constexpr std::array<DirectFormCoefficients, BandGates::numHighPassSections> band1HighPassSections {
        DirectFormCoefficients::highPass (0.999751387865605, -1.99949341775933, 0.99951213370309),
        DirectFormCoefficients::highPass (0.99915015618174, -1.99828915209354, 0.998311472633417),
        DirectFormCoefficients::highPass (0.998080454600901, -1.99614468670509, 0.996177131698514),
        DirectFormCoefficients::highPass (0.995575662170035, -1.99112162473737, 0.991181023942771),
        DirectFormCoefficients::highPass (0.989921755330982, -1.97978245992334, 0.979904561400588),
    };
    inline constexpr double band1HighPassGain = 0.998849369936505;
    inline constexpr double band1Lift = 1.25893;
    inline constexpr double band1Weight = 0.251188643150958; // -12 dB while "Gate to Zero" is off

    // Its own smoothers; the 1 Hz and 3 Hz ones are the shared ones.
    inline constexpr OnePoleCoefficients smoother50Hz { 0.00326182967870414, 0.993476340642592 };
    inline constexpr OnePoleCoefficients smoother075Hz { 4.90849757986499e-05, 0.999901830048403 };
    inline constexpr OnePoleCoefficients smoother0333Hz { 2.17943240348176e-05, 0.99995641135193 };

    // Dominance and overall level.
    inline constexpr double band1Share = 0.68;
    inline constexpr double dominanceFloor = 1e-05;
    inline constexpr double dominanceBase = 1.0;
    inline constexpr double overallRise = 0.0001;
    inline constexpr double baseScale = 0.562;

    // Open thresholds.
    inline constexpr double thresholdFloor = 0.0001;
    inline constexpr double band4WideThreshold = 0.316228;
    inline constexpr double band4NarrowThreshold = 0.177828;
    inline constexpr double band4DetailSwitch = 0.6;
    inline constexpr double band4DensitySwitch = 0.32;
    inline constexpr double band3Threshold = 0.89;
    inline constexpr double band2Lift = 1.41254;
    inline constexpr double band2Threshold = 1.25893;
    inline constexpr double band1BassLift = 1.41253754462275;
    inline constexpr double band1Threshold = 1.49624;

    // Band 1's first two high-pass sections run beside band 3's weighting sections, its last three
    // as a cascade of their own.
    inline constexpr DirectFormCascade<BandGates::numHighPassSections - BandGates::numWeightingSections>::Coefficients band1HighPassRest {
        band1HighPassSections[2], band1HighPassSections[3], band1HighPassSections[4]
    };

    inline constexpr double belowClippedLevelRange = -clippedLevelRange;

    /** The quad of four values. */
    template <typename Quad>
    inline Quad quadOf (double a, double b, double c, double d) noexcept
    {
        const double values[4] { a, b, c, d };
        return Quad::load (values);
    }

    /** Each band's louder channel, limited to [1e-5, 1] and scaled: two bands' stereo pairs in, the
        two magnitudes out (the first band's in lane 0). */
    inline LanePair magnitudes (LanePair band, LanePair otherBand, double scale) noexcept
    {
        const auto lefts = LanePair::of (band.lane0(), otherBand.lane0());
        const auto rights = LanePair::of (band.lane1(), otherBand.lane1());
        return limitTo (max (abs (lefts), abs (rights)), LanePair::both (magnitudeMinimum), LanePair::both (magnitudeMaximum))
             * LanePair::both (scale);
    }

    inline double densityFactorFor (double densityControl) noexcept
    {
        if (densityControl <= densityStep1)
            return densityFactorBase;
        if (densityControl <= densityStep2)
            return densityFactorMiddle;
        if (densityControl <= densityStep3)
            return densityFactorPeak;
        return densityFactorMiddle;
    }
} // namespace bandGatesDetail

template <typename Quad>
inline void BandGates::run (ChainSignals& s, const StageContext& context) noexcept
{
    using namespace bandGatesDetail;

    auto& st = state;
    const auto& inputs = context.inputs;
    const auto& q = s.q;
    const auto gateToZero = inputs.gateToZero > switchOn;
    const auto zero = laneConstant<Quad, zeroInLanes>;
    const auto one = laneConstant<Quad, oneInLanes>;

    // Split controls for the next sample's four-band split: each pair's lower band against its
    // upper. A band's followers are the same on both sides of it, so each runs once, the four bands
    // side by side.
    const auto level = laneConstant<Quad, levelScale>
                     * max (abs (quadOf<Quad> (q[0].left, q[1].left, q[2].left, q[3].left)),
                            abs (quadOf<Quad> (q[0].right, q[1].right, q[2].right, q[3].right)));
    auto mean = loadAligned<Quad> (st.levelMean.data());
    mean = mean + laneConstant<Quad, meanFollowerRate> * (level - mean);
    storeAligned (mean, st.levelMean.data());

    const auto range = laneConstant<Quad, clippedLevelRange> * mean;
    const auto clipped = selectLess (range, level, range, max (laneConstant<Quad, belowClippedLevelRange> * mean, level));

    auto y = loadAligned<Quad> (st.levelDifference.data());
    const auto d = max (laneConstant<Quad, splitDifferenceFloor>, clipped - y);
    y = y + laneConstant<Quad, splitDifferenceRate> * (selectLess (laneConstant<Quad, levelFollowerMargin>, d - y, d, zero) - y);
    storeAligned (y, st.levelDifference.data());

    // Each band's difference against the next band's: lanes 0 to 2 (the fourth is not used).
    double differences[numBands + 1] {};
    max (laneConstant<Quad, controlFloor>, y).store (differences);
    const auto controls = laneConstant<Quad, splitControlScale>
                        * fromLaneQuad<Quad> (splitSmoothers.lowPass (asLaneQuad (Quad::load (differences) - Quad::load (differences + 1)),
                                                                      laneConstant<QuadOnePoleSection::Coefficients, splitControlSmoother>));
    double next[numBands];
    controls.store (next);
    st.next = { next[0], next[1], next[2] };

    s.band2Gain = st.band2Gain;

    // Band levels against the Freeze Gate Threshold.
    const auto kd = detectorNumerator / s.gateReference * densityFactorFor (s.densityControl);

    auto filtered = LaneQuad::of (lanesOf (q[0]), lanesOf (q[2]));
    using WeightingSections = FullDirectFormSectionLanes<LaneQuad>::Coefficients;
    filtered = bandFilters[0].process (filtered, laneConstantsSideBySide<WeightingSections, elementOf<band1HighPassSections, 0>, kWeightingPreFilter>);
    filtered = bandFilters[1].process (filtered, laneConstantsSideBySide<WeightingSections, elementOf<band1HighPassSections, 1>, kWeightingHighPass>);
    const auto band1High = band1HighPassRest.process (filtered.first(), laneConstant<LaneDirectFormCascade<numHighPassSections - numWeightingSections>::Coefficients,
                                                                                     bandGatesDetail::band1HighPassRest>) * LanePair::both (band1HighPassGain)
                         * LanePair::both (band1Lift);
    const auto m = LaneQuad::of (magnitudes (band1High, LanePair::both (s.band2Gain) * lanesOf (q[1]), kd),
                                 magnitudes (filtered.second(), lanesOf (q[3]), kd));
    double fast[numBands], slow[numBands];
    level50Hz.lowPass (m, laneConstant<QuadOnePoleSection::Coefficients, smoother50Hz>).store (fast);
    slowLevels.lowPass (LaneQuad::of (m.second(), LanePair::both (m.second().lane1())), laneConstantsSideBySide<QuadOnePoleSection::Coefficients, smoother3Hz, smoother1Hz>).store (slow);

    const auto l1 = fast[0];
    const auto l2 = fast[1];
    const auto l1s = gateToZero ? l1 : band1Weight * l1;
    const auto l3 = gateToZero ? fast[2] : std::max (fast[2], slow[0]);

    const auto a4 = s.detailRamped * slow[2];
    const auto b4 = fast[3];
    const auto c4 = slow[1];
    const auto l4 = gateToZero ? std::max (a4, b4) : std::max ({ a4, b4, c4 });

    // How far each band stands above the others.
    const auto own = quadOf<Quad> (band1Share * l1s, l2, l3, l4);
    const auto rest = quadOf<Quad> (band1Share * (l2 + l3 + l4), l1s + l3 + l4, l1s + l2 + l4, l1s + l2 + l3);
    const auto& dominanceFloor = laneConstant<Quad, bandGatesDetail::dominanceFloor>;
    const auto ownLevel = fromLaneQuad<Quad> (ownDominance.lowPass (asLaneQuad (max (dominanceFloor, own)), laneConstant<QuadOnePoleSection::Coefficients, smoother075Hz>));
    const auto restLevel = fromLaneQuad<Quad> (restDominance.lowPass (asLaneQuad (max (dominanceFloor, rest)), laneConstant<QuadOnePoleSection::Coefficients, smoother075Hz>));
    const auto dominanceOfBands = dominance.lowPass (asLaneQuad (laneConstant<Quad, dominanceBase> + max (zero, ownLevel - restLevel)),
                                                     laneConstant<QuadOnePoleSection::Coefficients, smoother3Hz>);

    // The overall level follows the loudest band, weighted by its dominance.
    const auto weighted = own / fromLaneQuad<Quad> (dominanceOfBands);
    const auto louder = max (weighted.first(), weighted.second());
    const auto x = std::max (louder.lane0(), louder.lane1());
    st.overallLevel = overallFollower.lowPass (x - st.overallLevel > overallRise ? x : 0.0, smoother0333Hz);
    const auto base = baseScale * st.overallLevel;

    const auto band4Factor = s.detailRamped > band4DetailSwitch || s.densityControl > band4DensitySwitch
                                 ? band4WideThreshold
                                 : band4NarrowThreshold;
    const auto band1Compared = ! gateToZero && inputs.tessalineBass > switchOn ? l1 * band1BassLift : l1;
    // A band is open while its level stands above its threshold: 1.0 or 0.0.
    const auto thresholds = max (Quad::both (base) * quadOf<Quad> (band1Threshold, band2Threshold, band3Threshold, band4Factor),
                                 laneConstant<Quad, thresholdFloor>);
    const auto open = selectLess (thresholds, quadOf<Quad> (band1Compared, band2Lift * l2, l3, l4), one, zero);

    // Gate values from the programme presence of the gate detector.
    const auto present = s.levelPresent;
    const auto everyBandPasses = Quad::both (present <= switchOn ? 1.0 : 0.0);
    const auto signalPresent = Quad::both (s.signalPresent != 0.0 ? 1.0 : 0.0);
    const auto levelPresent = Quad::both (present != 0.0 ? 1.0 : 0.0);
    const auto held = s.gateHold > switchOn;
    const auto p = max (everyBandPasses, signalPresent * open);
    open.store (s.bandOpen.data());
    p.store (s.gateIntermediate.data());
    (held ? p : levelPresent * open).store (s.gateValue.data());
}

inline void BandGates::endOfSample (const ChainSignals& s, const StageContext&, ChainFeedback::FromBandGates& handBack) noexcept
{
    using namespace bandGatesDetail;

    handBack = state.next;
    state.band2Gain = limitTo (band2GainNumerator / (band2WidthScale * (s.crossoverFrequencyB - s.crossoverFrequencyA)),
                               band2GainMinimum, band2GainMaximum);
}
} // namespace tessaline
