#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/ChainSignals.h"
#include "engine/blocks/dynamics/BandCompressorPair.h"
#include "engine/blocks/lanes/LaneConstants.h"
#include "engine/blocks/filters/OnePoleSection.h"
#include "engine/blocks/filters/SharedFilters.h"
#include "engine/blocks/utilities/PeriodRemainder.h"
#include "engine/blocks/filters/LaneCrossoverSplits.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/dynamics/BandCompressorLanes.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/CrossoverSections.h"
#include "engine/blocks/filters/KWeightingFilter.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/utilities/ModelRate.h"
#include "engine/blocks/design/ParametricEqDesign.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
/** The 95 Hz split of band 1, the sub and bass look-ahead compressors with the detector values all six
    band compressors share (bandReference, spreadReference, the 65 Hz pulse), the return of the upper
    bands (context.feedback.presenceBrilliance), and levellerInput. */
struct LowBandCompressors
{
    static constexpr bool runsInQuads = true;

    static constexpr BandCompressor::Settings lowBandSettings { 1.0, 0.423, 300.0, 0.65, 0.0003, 0.74, true };

    /** Everything initialise resets, apart from the two compressors (reset with it) and the embedded
        objects (set up with it). */
    struct State
    {
        std::array<double, 2> kFollower {};
        double spreadEnvelope = 0.0;
        double heldRatio = 0.0;
    };

    void initialise() noexcept;
    /** One sample, in the chain's four-lane type Quad. */
    template <typename Quad>
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromLowBandCompressors& handBack) noexcept;

    /** The pulse that paces the releases of all six band compressors. */
    static constexpr double pulseHz = 65.0;

    /** `pulseRamp` for a sample count: 4 times the position within the current 65 Hz period. */
    static double pulseRampAt (std::uint32_t sampleCounter) noexcept;

    State state;
    BandCompressorPair subAndBassCompressors { lowBandSettings, lowBandSettings };

    // Set up by initialise. The split's frequency and order and the equalisers' centres and gains
    // never move, so each runs its one design.
    LaneCrossoverPair<TransposedSectionLanes> lowSplit; // 95 Hz
    std::array<LaneTransposedSection, 2> kWeighting {}; // the loudness-weighting shelf and high-pass
    LaneTransposedSection lowEqualiser;  // 250 Hz
    LaneTransposedSection highEqualiser; // 4500 Hz

    // Run on across initialise.
    DirectFormSectionLanes<LaneQuad> highPasses; // 170 Hz on the band-limited pair, 350 Hz on the programme for the spread
    LaneOnePoleSection spreadRatioSmoothers; // 8 Hz in lane 0, 4 Hz in lane 1
    OnePoleSection sumLevel200Hz;
    OnePoleSection heldMaximum4Hz;

    // The position within the pulse period, kept with the last whole number of periods so that the
    // next sample's position takes no division.
    PeriodRemainder pulsePosition { 1.0 / pulseHz };
};

namespace lowBandCompressorsDetail
{
    inline constexpr double lowSplitHz = 95.0;
    inline constexpr double lowSplitOrder = 4.0;

    inline constexpr OnePoleCoefficients smoother200Hz { 0.0129215645391595, 0.974156870921681 };

    // kFollower: attacks 8.681e-05 per sample (a time constant of about 240 ms) when the weighted level
    // exceeds it by more than 0.1, else decays 4.167e-06 per sample (about 5 s).
    inline constexpr double kFollowerStep = 0.1;
    inline constexpr double kFollowerAttack = 8.681e-05;
    inline constexpr double kFollowerDecay = 4.167e-06;

    inline constexpr double spreadInputGain = 2.0;
    inline constexpr double spreadPeakGain = 5.0;
    inline constexpr double spreadPeakFloor = 0.05;
    inline constexpr double spreadEnvelopeAttack = 0.01;  // per sample: a time constant of about 2.1 ms
    inline constexpr double spreadEnvelopeDecay = 5e-06;  // per sample: a time constant of about 4.2 s
    inline constexpr double spreadEnvelopeDecayBelow = 0.25; // decays only while the peak is under a quarter of it
    inline constexpr double spreadNormalisation = 0.5;
    inline constexpr double spreadRatioFloor = 0.001;
    inline constexpr double spreadDifferenceGain = 2.0;
    inline constexpr double spreadRatioLowest = 0.707946;
    inline constexpr double spreadRatioHighest = 1.2;
    inline constexpr double heldRatioLevelFloor = 0.000316;
    inline constexpr double heldRatioLevelOffset = 0.1;
    inline constexpr double heldRatioLevelThreshold = 0.5; // the sum level above 0.6
    inline constexpr double heldRatioRise = 0.001;    // per sample: a time constant of about 21 ms
    inline constexpr double heldRatioFall = 4.17e-05; // per sample: a time constant of about 500 ms
    inline constexpr double spreadReferenceScale = 0.446684;
    inline constexpr double spreadReferenceHighest = 1.0;

    inline constexpr double bandReferenceOffset = 2.0;

    inline constexpr double pulseRampSlope = 2.0;
    inline constexpr double pulseRampOffset = 1.0;
    inline constexpr double pulseRampScale = 2.0;
    inline constexpr double pulseRampLift = 2.0;

    inline constexpr double pulseScaleDensity = 0.4;
    inline constexpr double pulseScaleLowest = 0.13;
    inline constexpr double pulseScaleHighest = 0.17;

    inline constexpr double subWeight = 0.944;
    inline constexpr double lowBandsWeight = 0.425;
    inline constexpr double handBackScale = 0.01258;
    inline constexpr double levellerScale = 0.07497;

    inline constexpr double lowEqualiserHz = 250.0;
    inline constexpr double lowEqualiserBandwidthHz = 100.0;
    inline constexpr double highEqualiserHz = 4500.0;
    inline constexpr double highEqualiserBandwidthHz = 2000.0;
    inline constexpr double equaliserGainDb = -1.0;
    inline constexpr int equalisedCodec = 2;

    inline constexpr double densityMakeUp = 0.4;
    inline constexpr double densityMakeUpLowest = 0.7;
    inline constexpr double densityMakeUpHighest = 1.584;
    inline constexpr double levellerWeight = 0.944;

    // The sub and bass bands' weights in the recombination, in the lanes of the compressor pair.
    inline constexpr LaneQuadValues recombinationWeights { { lowBandsWeight * subWeight, lowBandsWeight * subWeight, lowBandsWeight, lowBandsWeight } };


    /** An equaliser section as the peaking filter designs and runs it at the model rate. */
    inline LaneTransposedSection::Coefficients equaliserSection (double centreHz, double bandwidthHz) noexcept
    {
        constexpr double nyquist = modelRate / 2.0;
        return LaneTransposedSection::Coefficients::of (designParametricEq (equaliserGainDb, centreHz / nyquist, bandwidthHz / nyquist));
    }

    inline LaneCrossoverPoint<TransposedSectionLanes> lowSplitPointOf (double frequency, double order) noexcept
    {
        CrossoverSections design;
        designCrossoverSections (frequency, order, modelRate, design);
        return LaneCrossoverPoint<TransposedSectionLanes>::of (design);
    }

    // The sections in lane pairs, designed once, at program start.
    inline const auto lowSplitPoint = lowSplitPointOf (lowSplitHz, lowSplitOrder);
    inline const auto lowEqualiserSection = equaliserSection (lowEqualiserHz, lowEqualiserBandwidthHz);
    inline const auto highEqualiserSection = equaliserSection (highEqualiserHz, highEqualiserBandwidthHz);


    inline double timeOf (std::uint32_t sampleCounter) noexcept { return (double) sampleCounter * secondsPerSample; }

    inline double pulseRampFrom (double position) noexcept
    {
        const auto ramp = ((pulseRampSlope * LowBandCompressors::pulseHz * position) - pulseRampOffset) * pulseRampScale + pulseRampLift;
        return std::abs (std::max (0.0, ramp));
    }
} // namespace lowBandCompressorsDetail

template <typename Quad>
inline void LowBandCompressors::run (ChainSignals& s, const StageContext& context) noexcept
{
    using namespace lowBandCompressorsDetail;

    // 1. The 95 Hz split of band 1.
    const auto halves = lowSplit.process (lanesOf (s.secondSplit[0]), lowSplitPoint);
    const auto sub = halves.first(), bass = lowSplitPoint.polarity * halves.second();
    s.subBand = stereoOf (sub);
    s.bassBand = stereoOf (bass);

    // 2. The K-weighted level of the band-limited pair above 170 Hz. The follower attacks when the
    //    level exceeds it by more than the step (max (0, v - follower) does exactly when v - follower does).
    //    The programme's high-pass for the spread (3.) runs beside the 170 Hz one.
    const auto highPassed = highPasses.process (LaneQuad::of (lanesOf (s.bandLimited), LanePair::both (spreadInputGain) * lanesOf (s.codecOut)),
                                                laneConstantsSideBySide<DirectFormSectionLanes<LaneQuad>::Coefficients, butterworthHighPass170Hz, butterworthHighPass350Hz>);
    const auto weighted = kWeighting[1].process (kWeighting[0].process (highPassed.first(), laneConstant<LaneTransposedSection::Coefficients, kWeightingPreFilter>),
                                                 laneConstant<LaneTransposedSection::Coefficients, kWeightingHighPass>);
    {
        const auto v = abs (weighted);
        const auto follower = LanePair::load (state.kFollower.data());
        const auto rise = v - follower;
        const auto move = selectLess (LanePair::both (kFollowerStep), rise, LanePair::both (kFollowerAttack) * rise,
                                      LanePair::both (kFollowerDecay) * (LanePair::both (0.0) - follower));
        (follower + move).store (state.kFollower.data());
    }

    // 3. Stereo spread of the programme above 350 Hz.
    const auto spread = highPassed.second();
    const auto spreadPeaks = abs (LanePair::both (spreadPeakGain) * spread);
    const auto peak = std::max (spreadPeakFloor, std::max (spreadPeaks.lane0(), spreadPeaks.lane1()));

    auto& envelope = state.spreadEnvelope;
    const auto envelopeRate = peak > envelope ? spreadEnvelopeAttack
                            : peak < spreadEnvelopeDecayBelow * envelope ? spreadEnvelopeDecay
                                                                         : 0.0;
    envelope += envelopeRate * (peak - envelope);

    // The channels normalised by half the envelope (which the peak floor keeps above 0): the ratio
    // takes its floor at the same scale instead, so its division and the sum's run side by side.
    const auto normalisation = spreadNormalisation * envelope;
    const auto left = spread.lane0(), right = spread.lane1();
    const auto sum = std::abs (left + right);
    const auto sumMagnitude = sum / normalisation;
    const auto scaledFloor = spreadRatioFloor * normalisation;
    const auto ratio = limitTo (std::max (scaledFloor, spreadDifferenceGain * std::abs (right - left)) / std::max (scaledFloor, sum),
                                spreadRatioLowest, spreadRatioHighest);
    const auto smoothedRatios = spreadRatioSmoothers.lowPass (LanePair::both (ratio), laneConstantsOf<LaneOnePoleSection::Coefficients, smoother8Hz, smoother4Hz>);
    const auto ratio8 = smoothedRatios.lane0(), ratio4 = smoothedRatios.lane1();
    const auto sumLevel = sumLevel200Hz.lowPass (std::max (spreadRatioFloor, sumMagnitude), smoother200Hz);

    // The ratio is held while the programme is quiet, so a fade does not read as width.
    const auto heldMove = std::max (heldRatioLevelFloor, sumLevel - heldRatioLevelOffset) > heldRatioLevelThreshold
                            ? ratio - state.heldRatio
                            : 0.0;
    state.heldRatio += heldRatioRise * std::max (0.0, heldMove) + heldRatioFall * std::min (0.0, heldMove);
    const auto heldMaximum = heldMaximum4Hz.lowPass (std::max (ratio4, state.heldRatio), smoother4Hz);

    s.spreadReference = spreadReferenceScale * limitTo (std::max (ratio8, heldMaximum), spreadRatioLowest, spreadReferenceHighest);
    const auto bandReference = sqrt (max (LanePair::both (s.spreadReference), LanePair::load (state.kFollower.data()))
                                     + LanePair::both (bandReferenceOffset));
    s.bandReference = stereoOf (bandReference);

    // 4. The 65 Hz pulse that paces the releases of all six band compressors.
    s.pulseRamp = pulseRampFrom (pulsePosition.of (timeOf (context.clock.sampleCounter)));
    s.pulseScale = std::max (pulseScaleLowest, std::min (pulseScaleHighest, pulseScaleDensity * s.densityControl));

    // 5. Band gains of controls 2 to 4 for the level-control bands; the fourth is limited where it is used.
    const auto& gr = s.gainReduction;
    const auto one = LanePair::both (1.0), zero = LanePair::both (0.0);
    s.bandGain2 = stereoOf (max (zero, one - lanesOf (gr[1])));
    s.bandGain3 = stereoOf (max (zero, one - lanesOf (gr[2])));
    s.bandGain4 = stereoOf (one - lanesOf (gr[3]));

    // 6. The compressors. Their detectors share nothing with the values above but the inputs, so
    //    each runs whole here.
    const auto detector = BandCompressorPair::LaneDetector<Quad>::of ({ { s.bandReference.left, s.bandReference.right }, s.pulseRamp, s.pulseScale });
    const auto subAndBass = Quad::of (sub, bass);
    subAndBassCompressors.processLanes (subAndBass, detector);

    // The bands wait in the look-ahead lines' places just read for the drive's scale, which
    // presence/brilliance sets later in the sample.
    subAndBass.store (subAndBassCompressors.readEntries().lanes);
    const auto gain = Quad::load (subAndBassCompressors.gains()); // sub left, sub right, bass left, bass right
    s.subCompressorGain = stereoOf (gain.first());
    s.bassCompressorGain = stereoOf (gain.second());

    // 7. Recombination with the upper bands, 178 samples late.
    const auto weightedOutputs = Quad::load (subAndBassCompressors.outputs()) * Quad::load (recombinationWeights);
    s.recombinedPair = stereoOf (weightedOutputs.first() + weightedOutputs.second() + lanesOf (context.feedback.presenceBrilliance.enhanceReturnDelayed));

    // 8. The leveller's input, equalised for codec 2 (both equalisers run every sample).
    const auto v = LanePair::both (levellerScale) * lanesOf (s.recombinedPair);
    const auto e2 = highEqualiser.process (lowEqualiser.process (v, lowEqualiserSection), highEqualiserSection);
    const auto equalised = s.codecIndex == equalisedCodec;

    const auto makeUp = limitTo (densityMakeUp / s.densityControl, densityMakeUpLowest, densityMakeUpHighest);
    const auto levellerInput = (equalised ? e2 : v) * LanePair::both (makeUp * levellerWeight);
    s.levellerInput = stereoOf (levellerInput);
}

inline void LowBandCompressors::endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromLowBandCompressors& handBack) noexcept
{
    handBack.scaledRecombinedPair = stereoOf (LanePair::both (lowBandCompressorsDetail::handBackScale) * lanesOf (s.recombinedPair));

    auto& lineInputs = subAndBassCompressors.readEntries();
    (LaneQuad::load (lineInputs) * LaneQuad::both (s.bassScale)).store (lineInputs.lanes);
    subAndBassCompressors.endOfSample();
}
} // namespace tessaline
