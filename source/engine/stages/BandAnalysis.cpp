#include "engine/stages/BandAnalysis.h"

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/LevelFollowers.h"
#include "engine/blocks/NonFiniteStates.h"

#include <algorithm>
#include <cmath>

namespace tessaline
{
namespace
{
    constexpr double levelScale = 1.45;
    constexpr double meanInputFloor = 0.00316;
    constexpr double controlFloor = 0.001;

    // Follower rates, fractions per sample.
    constexpr double rate83ms = 0.00025;     // r1
    constexpr double rate23ms = 0.0009;      // r2
    constexpr double rate25s = 0.0009 * 0.0009; // r3

    // Bass measurements.
    constexpr double bassWeight = 0.89;
    constexpr double bHighScale = 1.6;
    constexpr double upperScale = 0.9;
    constexpr double highFloor = 0.001;
    constexpr double lowDifferenceFloor = 0.000316;
    constexpr double crossoverABias = 3.16e-05;

    constexpr auto subBassLowPassCoefficients =
        DirectFormCoefficients::lowPass (3.44942434952663e-05, -1.98815030918254, 0.988288286156518);
    constexpr OnePoleCoefficients subBassFirstOrderCoefficients { 0.00585605892206321, 0.988287882155873 };

    constexpr double lowsMinimum = 1.0;
    constexpr double lowsMaximum = 1.25893;
    constexpr double lowsInputScale = 0.6668344;
    constexpr auto lowsHighPassCoefficients =
        DirectFormCoefficients::highPass (0.988039294214467, -1.97593552482925, 0.97622165202862);
    constexpr auto lowsLowPassCoefficients =
        DirectFormCoefficients::lowPass (0.000263397204345181, -1.96675398174337, 0.967807570560752);
    constexpr OnePoleCoefficients lowsFirstOrderCoefficients { 0.0161004555346003, 0.967799088930799 };

    // Band measurements.
    constexpr auto band1HighPassCoefficients =
        DirectFormCoefficients::highPass (0.994922132728471, -1.9898184805547, 0.989870050359185);
    constexpr double band1HighPassScale = 1.778;
    constexpr double bandDifferenceFloor = 1e-11;

    // Detail gains.
    constexpr double detailOffset = 0.115;
    constexpr double detailRootFloor = 0.001;
    constexpr double detailMaxScale = 1.99526; // +6 dB
    constexpr double unityGain = 1.0;
    constexpr double ratioFloor = 1e-11;
    constexpr double restLevelFloor = 0.0;
    constexpr std::array<double, 4> restWeight { 0.55, 0.5, 0.53, 0.42 }; // bands 2 .. 5; band 1 takes lowsRamped
    constexpr std::array<double, BandAnalysis::numDetailBands> gainRate { 1.25e-06, 1.25e-06, 6.25e-07, 6.25e-07, 6.25e-07 };

    // Bass equaliser gain.
    constexpr double lowsRatioFloor = 0.000316;
    constexpr double lowsNumeratorFloor = 0.00105;
    constexpr double lowsDenominatorFloor = 0.001;
    constexpr double equaliserRatioScale = 3.0;
    constexpr double detailLimitLow = 0.001;
    constexpr double detailLimitHigh = 1.0;
    constexpr double equaliserRate = 2.5e-06;
    constexpr double equaliserMinimum = 0.5;
    constexpr double equaliserMaximum = 1.0;
    constexpr double decibelsPerDecade = 20.0;

    // Bass boost.
    constexpr double boostDifferenceFloor = 0.0;
    constexpr double boostRatioFloor = 3.16e-07;
    constexpr double boostNumeratorFloor = 1.05e-07;
    constexpr double boostDenominatorFloor = 1e-07;
    constexpr double boostRatioScale = 1.4125;
    constexpr double boostDetailScale = 5.0;
    constexpr double boostRate = 1.25e-06;

    // Four-band split.
    constexpr double splitOrder = 2.0;
    constexpr double splitStart = 0.0; // all three points at 1 Hz, order 1, until the first sample
    constexpr double splitShrink = 0.55;
    constexpr double splitAScale = 45.0;
    constexpr double splitAOffsetHz = 300.0;
    constexpr double splitAMinHz = 90.0;
    constexpr double splitAMaxHz = 180.0;
    constexpr double splitBScale = 150.0;
    constexpr double splitBOffsetHz = 1500.0;
    constexpr double splitBMinHz = 600.0;
    constexpr double splitBMaxHz = 1600.0;
    constexpr double splitCScale = 1300.0;
    constexpr double splitCOffsetHz = 5500.0;
    constexpr double splitCMinHz = 4500.0;
    constexpr double splitCMaxHz = 7500.0;
    constexpr double splitCStepHz = 100.0;
    constexpr double splitCStepFraction = 0.01;

    double sumMagnitude (const StereoPair& p) noexcept { return std::abs (p.left) + std::abs (p.right); }
    double maxMagnitude (const StereoPair& p) noexcept { return std::max (std::abs (p.left), std::abs (p.right)); }
    StereoPair scaled (double k, const StereoPair& p) noexcept { return { k * p.left, k * p.right }; }
} // namespace

double BandAnalysis::splitFrequencyA (double splitControlA) noexcept
{
    return std::round (limitTo (splitShrink * (splitAScale * splitControlA + splitAOffsetHz), splitAMinHz, splitAMaxHz));
}

double BandAnalysis::splitFrequencyB (double splitControlB) noexcept
{
    return std::round (limitTo (splitShrink * (splitBScale * splitControlB + splitBOffsetHz), splitBMinHz, splitBMaxHz));
}

double BandAnalysis::splitFrequencyC (double splitControlC) noexcept
{
    return splitCStepHz * std::round (splitCStepFraction * limitTo (splitCScale * splitControlC + splitCOffsetHz, splitCMinHz, splitCMaxHz));
}

void BandAnalysis::initialise() noexcept
{
    state = {};
    fourBandSplit.setUp ({ splitStart, splitStart, splitStart }, { splitStart, splitStart, splitStart });
    clearNonFiniteStates (subBassLowPass, subBassFirstOrder, lowsHighPass, lowsLowPass, lowsFirstOrder, band1HighPass,
                          crossoverASmoother, crossover1Smoother, crossover2Smoother);
}

void BandAnalysis::terminate() noexcept
{
    fourBandSplit.release();
}

void BandAnalysis::step (ChainSignals& s, const StageContext& context) noexcept
{
    auto& st = state;
    const auto& b = s.firstSplit;

    const auto d = std::max (detailRootFloor, std::sqrt (s.detailRamped + detailOffset));
    const auto mostLift = detailMaxScale * d; // M

    // The detail gains of the previous sample, applied.
    std::array<double, numDetailBands> applied {};
    for (std::size_t k = 0; k < numDetailBands; ++k)
        applied[k] = limitTo (st.detailGain[k], unityGain, std::max (unityGain, mostLift));

    const auto root4 = std::sqrt (applied[3]);
    const auto root5 = std::sqrt (applied[4]);
    s.detailSum = { applied[1] * b[1].left + applied[0] * b[0].left + applied[2] * b[2].left + root4 * b[3].left + root5 * b[4].left,
                    applied[1] * b[1].right + applied[0] * b[0].right + applied[2] * b[2].right + root4 * b[3].right + root5 * b[4].right };

    // Bass measurements.
    const auto lb = levelScale * bassWeight * (std::abs (bHighScale * s.crossoverBHigh.left) + std::abs (bHighScale * s.crossoverBHigh.right));
    st.bassLevelMean = meanFollower (st.bassLevelMean, std::max (meanInputFloor, lb));
    const auto clippedLb = clippedLevel (lb, st.bassLevelMean);

    st.highDifference = differenceFollower (st.highDifference, sumMagnitude (s.crossoverAHigh), rate83ms, highFloor);
    const auto h = levelScale * st.highDifference;
    st.highMean = meanFollower (st.highMean, std::max (meanInputFloor, h));
    const auto clippedLh = clippedLevel (h, st.highMean);

    const auto lowLevel = levelScale * maxMagnitude (s.crossoverALow);
    st.lowMean = meanFollower (st.lowMean, std::max (meanInputFloor, lowLevel));
    const auto clippedLow = clippedLevel (lowLevel, st.lowMean);
    const auto upperLevel = levelScale * std::max (std::abs (upperScale * s.crossoverAHigh.left), std::abs (upperScale * s.crossoverAHigh.right));
    st.upperMean = meanFollower (st.upperMean, std::max (meanInputFloor, upperLevel));
    const auto clippedUpper = clippedLevel (upperLevel, st.upperMean);

    st.lowDifference = differenceFollower (st.lowDifference, clippedLow, rate23ms, lowDifferenceFloor);
    st.upperDifference = differenceFollower (st.upperDifference, clippedUpper, rate23ms, lowDifferenceFloor);
    st.next.crossoverControlA = splitControlScale * crossoverASmoother.lowPass (
        crossoverABias + std::max (controlFloor, st.lowDifference) - std::max (controlFloor, st.upperDifference), splitControlSmoother);

    StereoPair subBass;
    subBass.left = subBassFirstOrder[0].lowPass (subBassLowPass[0].process (s.peak90Out.left, subBassLowPassCoefficients), subBassFirstOrderCoefficients);
    subBass.right = subBassFirstOrder[1].lowPass (subBassLowPass[1].process (s.peak90Out.right, subBassLowPassCoefficients), subBassFirstOrderCoefficients);
    const auto ls = levelScale * sumMagnitude (subBass);
    st.subBassMean = meanFollower (st.subBassMean, std::max (meanInputFloor, ls));
    const auto clippedLs = clippedLevel (ls, st.subBassMean);

    const auto lowsWeight = limitTo (s.lowsRamped, lowsMinimum, lowsMaximum);
    const auto lowsInput = scaled (lowsInputScale, scaled (lowsWeight, s.lowShelved));
    StereoPair lows;
    lows.left = lowsFirstOrder[0].lowPass (lowsLowPass[0].process (lowsHighPass[0].process (lowsInput.left, lowsHighPassCoefficients), lowsLowPassCoefficients), lowsFirstOrderCoefficients);
    lows.right = lowsFirstOrder[1].lowPass (lowsLowPass[1].process (lowsHighPass[1].process (lowsInput.right, lowsHighPassCoefficients), lowsLowPassCoefficients), lowsFirstOrderCoefficients);
    const auto ll = levelScale * sumMagnitude (lows);
    st.lowsMean = meanFollower (st.lowsMean, std::max (meanInputFloor, ll));
    const auto clippedLl = clippedLevel (ll, st.lowsMean);

    // Band measurements.
    const StereoPair band1High { band1HighPass[0].process (b[0].left, band1HighPassCoefficients),
                                 band1HighPass[1].process (b[0].right, band1HighPassCoefficients) };
    const auto h1 = sumMagnitude (band1High) * band1HighPassScale;

    const auto level2 = levelScale * maxMagnitude (b[1]);
    const auto level1 = levelScale * maxMagnitude (b[0]);
    st.band2Mean = meanFollower (st.band2Mean, level2);
    st.band1Mean = meanFollower (st.band1Mean, level1);
    st.band2Difference = differenceFollower (st.band2Difference, clippedLevel (level2, st.band2Mean), rate23ms, bandDifferenceFloor);
    st.band1Difference = differenceFollower (st.band1Difference, clippedLevel (level1, st.band1Mean), rate23ms, bandDifferenceFloor);
    st.next.crossoverControl1 = splitControlScale * crossover1Smoother.lowPass (
        std::max (controlFloor, st.band2Difference) - std::max (controlFloor, st.band1Difference), splitControlSmoother);

    const auto level4 = levelScale * maxMagnitude (b[3]);
    st.band4Mean = meanFollower (st.band4Mean, level4);
    st.band2UpperMean = meanFollower (st.band2UpperMean, level2);
    st.band2UpperDifference = differenceFollower (st.band2UpperDifference, clippedLevel (level2, st.band2UpperMean), rate25s, bandDifferenceFloor);
    st.band4Difference = differenceFollower (st.band4Difference, clippedLevel (level4, st.band4Mean), rate25s, bandDifferenceFloor);
    st.next.crossoverControl2 = splitControlScale * crossover2Smoother.lowPass (
        std::max (controlFloor, st.band4Difference) - std::max (controlFloor, st.band2UpperDifference), splitControlSmoother);

    // Detail gains for the next sample: each band's own level against the rest.
    const auto m2 = sumMagnitude (b[1]);
    const auto m3 = sumMagnitude (b[2]);
    const auto m4 = sumMagnitude (b[3]);
    const auto m5 = sumMagnitude (b[4]);
    const std::array<double, numDetailBands> rest {
        (m2 + m3 + m4 + m5) * s.lowsRamped / mostLift,
        (m3 + h1 + m4 + m5) * restWeight[0] / mostLift,
        (m2 + h1 + m4 + m5) * restWeight[1] / mostLift,
        (m2 + h1 + m3 + m5) * restWeight[2] / mostLift,
        (m2 + h1 + m3 + m4) * restWeight[3] / mostLift,
    };
    const std::array<double, numDetailBands> own { h1, m2, m3, m4, m5 };

    for (std::size_t k = 0; k < numDetailBands; ++k)
    {
        st.restFollower[k] = marginFollower (st.restFollower[k], std::max (restLevelFloor, rest[k]), rate83ms);
        st.ownFollower[k] = marginFollower (st.ownFollower[k], own[k], rate83ms);
        auto ratio = std::max (0.0, std::max (ratioFloor, st.restFollower[k]) / std::max (ratioFloor, st.ownFollower[k]));
        ratio = std::max (limitTo (ratio, unityGain, mostLift), unityGain);
        st.detailGain[k] = marginFollower (st.detailGain[k], ratio, gainRate[k]);
    }

    // Bass equaliser gain: the lows level against the sub-bass level, from the follower as it stood.
    st.lowsDifference = differenceFollower (st.lowsDifference, clippedLl, rate23ms, highFloor);
    st.subBassDifference = differenceFollower (st.subBassDifference, clippedLs, rate23ms, highFloor);
    auto q = std::max (lowsRatioFloor, std::max (lowsNumeratorFloor, st.lowsDifference) / std::max (lowsDenominatorFloor, st.subBassDifference));
    q = limitTo (q, unityGain, equaliserRatioScale * limitTo (s.detailRamped, detailLimitLow, detailLimitHigh));
    // The follower mostly rests at or above the top of its range, where the logarithm is exactly 0.
    const auto equaliserGain = limitTo (st.equaliserFollower, equaliserMinimum, equaliserMaximum);
    st.next.bassEqGainDb = equaliserGain == equaliserMaximum ? 0.0 : decibelsPerDecade * std::log10 (equaliserGain);
    st.equaliserFollower = marginFollower (st.equaliserFollower, q, equaliserRate);

    // Bass boost.
    st.highBassDifference = differenceFollower (st.highBassDifference, clippedLh, rate83ms, boostDifferenceFloor);
    st.bassDifference = differenceFollower (st.bassDifference, clippedLb, rate83ms, boostDifferenceFloor);
    auto boost = std::max (boostRatioFloor, std::max (boostNumeratorFloor, st.highBassDifference) / std::max (boostDenominatorFloor, st.bassDifference));
    boost = limitTo (boost, unityGain, boostRatioScale * limitTo (boostDetailScale * s.detailRamped, detailLimitLow, detailLimitHigh));
    st.bassBoost = marginFollower (st.bassBoost, boost, boostRate);
    st.next.bassBoost = st.bassBoost;

    // Four-band split of the detail sum, at last sample's split frequencies.
    const auto& split = context.feedback.bandGates;
    s.crossoverFrequencyA = splitFrequencyA (split.splitControlA);
    s.crossoverFrequencyB = splitFrequencyB (split.splitControlB);
    fourBandSplit.setCrossoverFrequency (1, s.crossoverFrequencyA);
    fourBandSplit.setCrossoverFrequency (2, s.crossoverFrequencyB);
    fourBandSplit.setCrossoverFrequency (3, splitFrequencyC (split.splitControlC));
    fourBandSplit.setCrossoverOrder (1, splitOrder);
    fourBandSplit.setCrossoverOrder (2, splitOrder);
    fourBandSplit.setCrossoverOrder (3, splitOrder);

    CrossoverFilter<3>::Bands bands;
    fourBandSplit.processSample ({ s.detailSum.left, s.detailSum.right }, bands);
    for (std::size_t k = 0; k < bands.size(); ++k)
        s.q[k] = { bands[k][0], bands[k][1] };
}

void BandAnalysis::endOfSample (const ChainSignals&, const StageContext&, ChainFeedback::FromBandAnalysis& handBack) noexcept
{
    handBack = state.next;
}
} // namespace tessaline
