#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "engine/ChainSignals.h"
#include "engine/blocks/lanes/AlignedLanes.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/CrossoverFilter.h"
#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/lanes/LaneConstants.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/dynamics/LevelFollowers.h"
#include "engine/blocks/filters/OnePoleSection.h"
#include "engine/blocks/filters/OrderTwoFourBandSplit.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
/** Band level followers that steer the next sample's crossovers, the detail gains, and the
    four-band split Q1 .. Q4 of detailSum (its frequencies from context.feedback.bandGates). */
struct BandAnalysis
{
    static constexpr bool runsInQuads = true;

    static constexpr std::size_t numDetailBands = 5;
    static constexpr double noSplitFrequency = -1.0;

    /** Everything initialise resets: every follower, the detail gains and what goes to the next sample.
        Followers of the same kind run two or four at a time, side by side, in the order named. */
    struct State
    {
        // Bass measurements: the mean and difference followers on A_low and A_high, then LL and LS
        // (yAL, yAH, yL, yS).
        alignas (laneQuadAlignment) std::array<double, 4> bassMean {};
        alignas (laneQuadAlignment) std::array<double, 4> bassDifference {};
        double highDifference = 0.0;                    // on |A_high|
        alignas (laneQuadAlignment) std::array<double, 2> highBassMean {};          // on h = 1.45 x highDifference, LB
        alignas (laneQuadAlignment) std::array<double, 2> highBassDifference {};    // yH, yB

        // Band measurements steering the two middle split points: band 2 and band 1, then band 4 and
        // band 2 again, slower.
        alignas (laneQuadAlignment) std::array<double, 4> bandMean {};
        alignas (laneQuadAlignment) std::array<double, 4> bandDifference {};

        // Detail gains
        alignas (laneQuadAlignment) std::array<double, numDetailBands> restFollower {};
        alignas (laneQuadAlignment) std::array<double, numDetailBands> ownFollower {};
        alignas (laneQuadAlignment) std::array<double, numDetailBands> detailGain {};

        // Bass equaliser and boost
        double equaliserFollower = 0.0; // u
        double bassBoost = 0.0;

        // The split frequencies fa, fb, fc last written to the four-band split (none yet).
        std::array<double, 3> splitFrequencies { noSplitFrequency, noSplitFrequency, noSplitFrequency };

        ChainFeedback::FromBandAnalysis next; // for the bass equaliser and split of the next sample
    };

    void initialise() noexcept;
    /** One sample, its followers four lanes at a time in the chain's four-lane type Quad. */
    template <typename Quad>
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&, ChainFeedback::FromBandAnalysis& handBack) noexcept { handBack = state.next; }


    /** Marks the filter objects released (the model's terminate); nothing is freed. */
    void terminate() noexcept;

    /** The four-band split frequencies fa, fb, fc from last sample's split controls. */
    static double splitFrequencyA (double splitControlA) noexcept;
    static double splitFrequencyB (double splitControlB) noexcept;
    static double splitFrequencyC (double splitControlC) noexcept;

    State state;

    // Set up by initialise. The split's design is the filter object's (its orders are all 2 from the
    // first sample on); the stage runs it with states of its own, which run on through every redesign.
    CrossoverFilter<3> fourBandSplit;
    OrderTwoFourBandSplit fourBandSplitLanes;

    // Runs on across initialise: the measurement filters, two stereo sections side by side, and the
    // control smoothers.
    DirectFormSectionLanes<LaneQuad> subBassAndLowsFirst;   // 90 Hz low-pass, Q 1 | lows 130 Hz high-pass
    DirectFormSectionLanes<LaneQuad> band1AndLowsSecond;    // band 1 55 Hz high-pass | lows 250 Hz low-pass, Q 1
    OnePoleSectionLanes<LaneQuad> subBassAndLowsFirstOrder; // 90 Hz | 250 Hz
    OnePoleSection crossoverASmoother;
    LaneOnePoleSection crossover12Smoother; // controls 1 and 2

private:
    /** Writes new split frequencies (and the orders) to the split and takes its new design. */
    void moveSplit (const std::array<double, 3>& frequencies) noexcept;
};

namespace bandAnalysisDetail
{
    inline constexpr double levelScale = 1.45;
    inline constexpr double meanInputFloor = 0.00316;
    inline constexpr double controlFloor = 0.001;

    // Follower rates, fractions per sample, named for their time constants.
    inline constexpr double rate83ms = 0.00025;     // r1: a time constant of about 83 ms
    inline constexpr double rate23ms = 0.0009;      // r2: about 23 ms
    inline constexpr double rate25s = 0.0009 * 0.0009; // r3: about 25.7 s

    // Bass measurements.
    inline constexpr double bassWeight = 0.89;
    inline constexpr double bHighScale = 1.6;
    inline constexpr double upperScale = 0.9;
    inline constexpr double highFloor = 0.001;
    inline constexpr double lowDifferenceFloor = 0.000316;
    inline constexpr double crossoverABias = 3.16e-05;

    // The sub-bass measure: a second-order low-pass at 90 Hz (Q 1), then a first-order one at 90 Hz.
    inline constexpr auto subBassLowPassCoefficients =
        DirectFormCoefficients::lowPass (3.44942434952663e-05, -1.98815030918254, 0.988288286156518);
    inline constexpr OnePoleCoefficients subBassFirstOrderCoefficients { 0.00585605892206321, 0.988287882155873 };

    inline constexpr double lowsMinimum = 1.0;
    inline constexpr double lowsMaximum = 1.25893;
    inline constexpr double lowsInputScale = 0.6668344;
    // The lows measure: a Butterworth high-pass at 130 Hz, then a second-order low-pass at 250 Hz
    // (Q 1) and a first-order one at 250 Hz.
    inline constexpr auto lowsHighPassCoefficients =
        DirectFormCoefficients::highPass (0.988039294214467, -1.97593552482925, 0.97622165202862);
    inline constexpr auto lowsLowPassCoefficients =
        DirectFormCoefficients::lowPass (0.000263397204345181, -1.96675398174337, 0.967807570560752);
    inline constexpr OnePoleCoefficients lowsFirstOrderCoefficients { 0.0161004555346003, 0.967799088930799 };

    // Band measurements.
    inline constexpr auto band1HighPassCoefficients = // Butterworth, 55 Hz
        DirectFormCoefficients::highPass (0.994922132728471, -1.9898184805547, 0.989870050359185);
    inline constexpr double band1HighPassScale = 1.778;
    inline constexpr double bandDifferenceFloor = 1e-11;

    // Detail gains.
    inline constexpr double detailOffset = 0.115;
    inline constexpr double detailRootFloor = 0.001;
    inline constexpr double detailMaxScale = 1.99526; // +6 dB
    inline constexpr double unityGain = 1.0;
    inline constexpr double ratioFloor = 1e-11;
    inline constexpr double restLevelFloor = 0.0;
    inline constexpr std::array<double, 4> restWeight { 0.55, 0.5, 0.53, 0.42 }; // bands 2 .. 5; band 1 takes lowsRamped
    // Per sample: time constants of about 16.7 s (bands 1 and 2) and 33 s (bands 3 to 5).
    inline constexpr std::array<double, BandAnalysis::numDetailBands> gainRate { 1.25e-06, 1.25e-06, 6.25e-07, 6.25e-07, 6.25e-07 };

    // Bass equaliser gain.
    inline constexpr double lowsRatioFloor = 0.000316;
    inline constexpr double lowsNumeratorFloor = 0.00105;
    inline constexpr double lowsDenominatorFloor = 0.001;
    inline constexpr double equaliserRatioScale = 3.0;
    inline constexpr double detailLimitLow = 0.001;
    inline constexpr double detailLimitHigh = 1.0;
    inline constexpr double equaliserRate = 2.5e-06; // per sample: a time constant of about 8.3 s
    inline constexpr double equaliserMinimum = 0.5;
    inline constexpr double equaliserMaximum = 1.0;

    // Bass boost.
    inline constexpr double boostDifferenceFloor = 0.0;
    inline constexpr double boostRatioFloor = 3.16e-07;
    inline constexpr double boostNumeratorFloor = 1.05e-07;
    inline constexpr double boostDenominatorFloor = 1e-07;
    inline constexpr double boostRatioScale = 1.4125;
    inline constexpr double boostDetailScale = 5.0;
    inline constexpr double boostRate = 1.25e-06; // per sample: a time constant of about 16.7 s

    // Four-band split.
    inline constexpr double splitShrink = 0.55;
    inline constexpr double splitAScale = 45.0;
    inline constexpr double splitAOffsetHz = 300.0;
    inline constexpr double splitAMinHz = 90.0;
    inline constexpr double splitAMaxHz = 180.0;
    inline constexpr double splitBScale = 150.0;
    inline constexpr double splitBOffsetHz = 1500.0;
    inline constexpr double splitBMinHz = 600.0;
    inline constexpr double splitBMaxHz = 1600.0;
    inline constexpr double splitCScale = 1300.0;
    inline constexpr double splitCOffsetHz = 5500.0;
    inline constexpr double splitCMinHz = 4500.0;
    inline constexpr double splitCMaxHz = 7500.0;
    inline constexpr double splitCStepHz = 100.0;
    inline constexpr double splitCStepFraction = 0.01;

    inline LanePair lanes (const StereoPair& p) noexcept { return LanePair::of (p.left, p.right); }

    /** |left| + |right| of two pairs, side by side. */
    inline LanePair sumMagnitudes (LanePair a, LanePair b) noexcept
    {
        const auto ma = abs (a), mb = abs (b);
        return LanePair::of (ma.lane0(), mb.lane0()) + LanePair::of (ma.lane1(), mb.lane1());
    }

    /** max (|left|, |right|) of two pairs, side by side. */
    inline LanePair maxMagnitudes (LanePair a, LanePair b) noexcept
    {
        const auto ma = abs (a), mb = abs (b);
        return max (LanePair::of (ma.lane0(), mb.lane0()), LanePair::of (ma.lane1(), mb.lane1()));
    }

    /** Lane 0 minus lane 1 of each of two pairs, side by side. */
    inline LanePair differences (LanePair a, LanePair b) noexcept
    {
        return LanePair::of (a.lane0(), b.lane0()) - LanePair::of (a.lane1(), b.lane1());
    }

    /** Levels' mean followers, the levels held to them, and the difference followers on those: two
        pairs of followers side by side, or one pair. */
    template <typename Lanes>
    inline Lanes meanAndDifference (double* mean, double* difference, Lanes level, Lanes meanInput, Lanes rate, Lanes floor) noexcept
    {
        const auto m = meanFollower (loadAligned<Lanes> (mean), meanInput);
        storeAligned (m, mean);
        const auto d = differenceFollower (loadAligned<Lanes> (difference), clippedLevel (level, m), rate, floor);
        storeAligned (d, difference);
        return d;
    }

    /** The quad of four values. */
    template <typename Quad>
    inline Quad quadOf (double a, double b, double c, double d) noexcept
    {
        return Quad::of (LanePair::of (a, b), LanePair::of (c, d));
    }

    /** x limited to [lo, hi] in each of four lanes, as limitTo. */
    template <typename Quad>
    inline Quad limitLanes (Quad x, Quad lo, Quad hi) noexcept
    {
        return selectLess (hi, x, hi, max (lo, x));
    }

    /** The nearest whole number, halves away from zero, of a value of at least 0.5 and below 2^52: as
        roundHalfAway. x + 0.5 is exact there unless it reaches the next power of two, and then its
        rounding cannot carry it past the whole number the value rounds to. */
    inline double nearestWholeOfPositive (double x) noexcept
    {
        return static_cast<double> (static_cast<long long> (x + 0.5));
    }

    // The public forms call these, which the step can inline (a public function of a shared library
    // could be replaced at load time, so the compiler does not inline it).

    /** The split frequencies fa and fb side by side (fa in lane 0), each a whole number of hertz: the
        nearest, halves away from zero (the limited values are at least 90, so adding one half and
        dropping the fraction gives it, as for nearestWholeOfPositive). */
    inline LanePair splitFrequenciesABFor (LanePair splitControls) noexcept
    {
        const auto hertz = LanePair::both (splitShrink)
                         * (LanePair::of (splitAScale, splitBScale) * splitControls + LanePair::of (splitAOffsetHz, splitBOffsetHz));
        const auto limited = limitTo (hertz, LanePair::of (splitAMinHz, splitBMinHz), LanePair::of (splitAMaxHz, splitBMaxHz));
        return wholePartOfSmall (limited + LanePair::both (0.5));
    }

    inline double splitFrequencyCFor (double splitControlC) noexcept
    {
        return splitCStepHz
             * nearestWholeOfPositive (splitCStepFraction * limitTo (splitCScale * splitControlC + splitCOffsetHz, splitCMinHz, splitCMaxHz));
    }
} // namespace bandAnalysisDetail

template <typename Quad>
inline void BandAnalysis::run (ChainSignals& s, const StageContext& context) noexcept
{
    using namespace bandAnalysisDetail;

    // The four-lane constants are read as LaneQuad and converted to the chain's type: in the baseline
    // form, read as the split type from memory, they cost the busy programme some 50 instructions a
    // sample more.
    auto& st = state;
    const auto& b = s.firstSplit;

    const auto d = std::max (detailRootFloor, std::sqrt (s.detailRamped + detailOffset));
    const auto mostLift = detailMaxScale * d; // M

    // The detail gains of the previous sample, applied: bands 1 to 4 side by side, then band 5.
    const auto mostApplied = std::max (unityGain, mostLift);
    double applied[numDetailBands];
    limitLanes (loadAligned<Quad> (st.detailGain.data()), fromLaneQuad<Quad> (laneConstant<LaneQuad, unityGain>), Quad::both (mostApplied)).store (applied);
    applied[4] = limitTo (st.detailGain[4], unityGain, mostApplied);

    const auto roots45 = sqrt (LanePair::of (applied[3], applied[4]));
    const auto detailSum = LanePair::both (applied[1]) * lanes (b[1]) + LanePair::both (applied[0]) * lanes (b[0])
                         + LanePair::both (applied[2]) * lanes (b[2]) + LanePair::both (roots45.lane0()) * lanes (b[3])
                         + LanePair::both (roots45.lane1()) * lanes (b[4]);
    s.detailSum = { detailSum.lane0(), detailSum.lane1() };

    // The measurement filters: the sub-bass and lows chains side by side, band 1's high-pass beside
    // the lows' second section.
    const auto lowsWeight = limitTo (s.lowsRamped, lowsMinimum, lowsMaximum);
    const auto lowsInput = LanePair::both (lowsInputScale) * (LanePair::both (lowsWeight) * lanes (s.lowShelved));
    const auto first = subBassAndLowsFirst.process (LaneQuad::of (lanes (s.peak90Out), lowsInput),
                                                  laneConstantsSideBySide<DirectFormSectionLanes<LaneQuad>::Coefficients, subBassLowPassCoefficients, lowsHighPassCoefficients>);
    const auto second = band1AndLowsSecond.process (LaneQuad::of (lanes (b[0]), first.second()),
                                                  laneConstantsSideBySide<DirectFormSectionLanes<LaneQuad>::Coefficients, band1HighPassCoefficients, lowsLowPassCoefficients>);
    const auto firstOrder = subBassAndLowsFirstOrder.lowPass (LaneQuad::of (first.first(), second.second()),
                                                              laneConstantsSideBySide<QuadOnePoleSection::Coefficients, subBassFirstOrderCoefficients,
                                                                                      lowsFirstOrderCoefficients>);
    const auto subBass = firstOrder.first();
    const auto lows = firstOrder.second();
    const auto band1High = second.first();

    // Bass measurements: A_low against A_high beside the lows against the sub-bass.
    const auto scale = LanePair::both (levelScale);
    const auto aLow = lanes (s.crossoverALow);
    const auto aHigh = lanes (s.crossoverAHigh);

    const auto lowUpperLevel = scale * maxMagnitudes (aLow, LanePair::both (upperScale) * aHigh);
    const auto lowsSubBassLevel = scale * sumMagnitudes (lows, subBass);
    const auto bassLevels = Quad::of (lowUpperLevel, lowsSubBassLevel);
    const auto bass = meanAndDifference (st.bassMean.data(), st.bassDifference.data(), bassLevels,
                                         max (fromLaneQuad<Quad> (laneConstant<LaneQuad, meanInputFloor>), bassLevels), fromLaneQuad<Quad> (laneConstant<LaneQuad, rate23ms>),
                                         fromLaneQuad<Quad> (laneConstantsOf<LaneQuad, lowDifferenceFloor, lowDifferenceFloor, highFloor, highFloor>));
    const auto lowUpper = bass.first();
    const auto lowsSubBass = bass.second();
    const auto controlA = max (LanePair::both (controlFloor), lowUpper);
    st.next.crossoverControlA = splitControlScale * crossoverASmoother.lowPass (crossoverABias + controlA.lane0() - controlA.lane1(),
                                                                                 splitControlSmoother);

    const auto aHighMagnitude = abs (aHigh);
    st.highDifference = differenceFollower (st.highDifference, aHighMagnitude.lane0() + aHighMagnitude.lane1(), rate83ms, highFloor);
    const auto crossoverBHigh = abs (LanePair::both (bHighScale) * lanes (s.crossoverBHigh));
    const auto lb = levelScale * bassWeight * (crossoverBHigh.lane0() + crossoverBHigh.lane1());
    const auto highBassLevel = LanePair::of (levelScale * st.highDifference, lb);
    const auto highBass = meanAndDifference (st.highBassMean.data(), st.highBassDifference.data(), highBassLevel,
                                             max (LanePair::both (meanInputFloor), highBassLevel), LanePair::both (rate83ms),
                                             LanePair::both (boostDifferenceFloor));

    // Bands 2 to 5 four at a time, the lanes in the order 2, 4, 3, 5: each band's magnitudes summed
    // over the channels, and its louder channel.
    const auto bands23 = Quad::load (&b[1].left), bands45 = Quad::load (&b[3].left);
    const auto leftMagnitudes = abs (firstLanesOf (bands23, bands45));
    const auto rightMagnitudes = abs (secondLanesOf (bands23, bands45));
    double summed[4], louder[4];
    (leftMagnitudes + rightMagnitudes).store (summed);
    max (leftMagnitudes, rightMagnitudes).store (louder);
    const auto band1Magnitude = abs (lanes (b[0]));

    // Band measurements: band 2 against band 1 beside band 4 against band 2, slower.
    const auto bandLevels = Quad::both (levelScale)
                          * quadOf<Quad> (louder[0], std::max (band1Magnitude.lane0(), band1Magnitude.lane1()), louder[1], louder[0]);
    const auto bandFollowers = meanAndDifference (st.bandMean.data(), st.bandDifference.data(), bandLevels, bandLevels,
                                          fromLaneQuad<Quad> (laneConstantsOf<LaneQuad, rate23ms, rate23ms, rate25s, rate25s>), fromLaneQuad<Quad> (laneConstant<LaneQuad, bandDifferenceFloor>));
    const auto controlLevels = max (fromLaneQuad<Quad> (laneConstant<LaneQuad, controlFloor>), bandFollowers);
    const auto controls12 = LanePair::both (splitControlScale)
                          * crossover12Smoother.lowPass (differences (controlLevels.first(), controlLevels.second()), laneConstant<LaneOnePoleSection::Coefficients, splitControlSmoother>);
    st.next.crossoverControl1 = controls12.lane0();
    st.next.crossoverControl2 = controls12.lane1();

    // Detail gains for the next sample: each band's own level against the rest, bands 1 to 4 side by
    // side, then band 5.
    const auto band1HighMagnitude = abs (band1High);
    const auto h1 = (band1HighMagnitude.lane0() + band1HighMagnitude.lane1()) * band1HighPassScale;
    const auto m2 = summed[0], m4 = summed[1], m3 = summed[2], m5 = summed[3];

    const auto inverseLift = 1.0 / mostLift;
    const auto lift = LanePair::both (inverseLift);
    const auto rest12 = (LanePair::of (m2, m3) + LanePair::of (m3, h1) + LanePair::both (m4) + LanePair::both (m5))
                      * LanePair::of (s.lowsRamped, restWeight[0]) * lift;
    const auto rest34 = (LanePair::both (m2) + LanePair::both (h1) + LanePair::of (m4, m3) + LanePair::both (m5))
                      * LanePair::of (restWeight[1], restWeight[2]) * lift;
    {
        const auto rate = fromLaneQuad<Quad> (laneConstant<LaneQuad, rate83ms>);
        const auto rest = max (fromLaneQuad<Quad> (laneConstant<LaneQuad, restLevelFloor>), Quad::of (rest12, rest34));
        const auto restFollower = marginFollower (loadAligned<Quad> (st.restFollower.data()), rest, rate);
        const auto ownFollower = marginFollower (loadAligned<Quad> (st.ownFollower.data()), quadOf<Quad> (h1, m2, m3, m4), rate);
        const auto floors = fromLaneQuad<Quad> (laneConstant<LaneQuad, ratioFloor>);
        const auto unity = fromLaneQuad<Quad> (laneConstant<LaneQuad, unityGain>);
        auto ratio = max (fromLaneQuad<Quad> (laneConstant<LaneQuad, zeroInLanes>), max (floors, restFollower) / max (floors, ownFollower));
        ratio = max (limitLanes (ratio, unity, Quad::both (mostLift)), unity);
        storeAligned (restFollower, st.restFollower.data());
        storeAligned (ownFollower, st.ownFollower.data());
        storeAligned (marginFollower (loadAligned<Quad> (st.detailGain.data()), ratio, Quad::load (gainRate.data())), st.detailGain.data());
    }

    // Band 5's rest and own followers side by side.
    const auto rest5 = (m2 + h1 + m3 + m4) * restWeight[3] * inverseLift;
    const auto followers5 = marginFollower (LanePair::of (st.restFollower[4], st.ownFollower[4]),
                                            LanePair::of (std::max (restLevelFloor, rest5), m5), LanePair::both (rate83ms));
    st.restFollower[4] = followers5.lane0();
    st.ownFollower[4] = followers5.lane1();
    const auto flooredFollowers5 = max (LanePair::both (ratioFloor), followers5);
    auto ratio5 = std::max (0.0, flooredFollowers5.lane0() / flooredFollowers5.lane1());
    ratio5 = std::max (limitTo (ratio5, unityGain, mostLift), unityGain);
    st.detailGain[4] = marginFollower (st.detailGain[4], ratio5, gainRate[4]);

    // Bass equaliser gain (the lows level against the sub-bass level) and bass boost (the level above
    // crossover A against the bass level) side by side.
    const auto numerators = max (LanePair::of (lowsNumeratorFloor, boostNumeratorFloor), LanePair::of (lowsSubBass.lane0(), highBass.lane0()));
    const auto denominators = max (LanePair::of (lowsDenominatorFloor, boostDenominatorFloor), LanePair::of (lowsSubBass.lane1(), highBass.lane1()));
    auto ratios = max (LanePair::of (lowsRatioFloor, boostRatioFloor), numerators / denominators);
    const auto detailLimits = limitTo (LanePair::of (s.detailRamped, boostDetailScale * s.detailRamped), LanePair::both (detailLimitLow),
                                       LanePair::both (detailLimitHigh));
    ratios = limitTo (ratios, LanePair::both (unityGain), LanePair::of (equaliserRatioScale, boostRatioScale) * detailLimits);

    // The equaliser gain is taken from its follower as it stood, and handed on as a factor: the
    // equaliser's sections work with the factor itself, so no logarithm is taken here.
    st.next.bassEqGain = limitTo (st.equaliserFollower, equaliserMinimum, equaliserMaximum);

    const auto followers = marginFollower (LanePair::of (st.equaliserFollower, st.bassBoost), ratios, LanePair::of (equaliserRate, boostRate));
    st.equaliserFollower = followers.lane0();
    st.bassBoost = followers.lane1();
    st.next.bassBoost = st.bassBoost;

    // Four-band split of the detail sum, at last sample's split frequencies. They move in whole
    // hertz (fc in steps of 100 Hz), so most samples write none of them.
    const auto& split = context.feedback.bandGates;
    const auto frequenciesAB = splitFrequenciesABFor (LanePair::of (split.splitControlA, split.splitControlB));
    s.crossoverFrequencyA = frequenciesAB.lane0();
    s.crossoverFrequencyB = frequenciesAB.lane1();
    const auto fc = splitFrequencyCFor (split.splitControlC);
    const auto& written = st.splitFrequencies;
    if (s.crossoverFrequencyA != written[0] || s.crossoverFrequencyB != written[1] || fc != written[2])
        moveSplit ({ s.crossoverFrequencyA, s.crossoverFrequencyB, fc });

    const auto bands = fourBandSplitLanes.process (detailSum);
    for (std::size_t k = 0; k < bands.size(); ++k)
        s.q[k] = stereoOf (bands[k]);
}
} // namespace tessaline
