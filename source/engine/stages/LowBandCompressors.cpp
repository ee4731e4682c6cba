#include "engine/stages/LowBandCompressors.h"

#include "engine/blocks/ModelRate.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/NonFiniteStates.h"

namespace tessaline
{
namespace
{
    using Pair = BandCompressor::Pair;

    constexpr double lowSplitHz = 95.0;
    constexpr double lowSplitOrder = 4.0;

    constexpr auto kHighPass170Hz = DirectFormCoefficients::highPass (0.984387933782528, -1.96853211609978, 0.96901961903033);
    constexpr auto spreadHighPass350Hz = DirectFormCoefficients::highPass (0.968122978730185, -1.9352295547067, 0.937262360214047);
    constexpr OnePoleCoefficients smoother4Hz { 0.000261730872796467, 0.999476538254407 };
    constexpr OnePoleCoefficients smoother8Hz { 0.000523324811192075, 0.998953350377616 };
    constexpr OnePoleCoefficients smoother200Hz { 0.0129215645391595, 0.974156870921681 };

    // kFollower: attacks 8.681e-05 per sample when the weighted level exceeds it by more than 0.1,
    // else decays 4.167e-06 per sample.
    constexpr double kFollowerStep = 0.1;
    constexpr double kFollowerAttack = 8.681e-05;
    constexpr double kFollowerDecay = 4.167e-06;

    constexpr double spreadInputGain = 2.0;
    constexpr double spreadPeakGain = 5.0;
    constexpr double spreadPeakFloor = 0.05;
    constexpr double spreadEnvelopeAttack = 0.01;
    constexpr double spreadEnvelopeDecay = 5e-06;
    constexpr double spreadEnvelopeDecayBelow = 0.25; // decays only while the peak is under a quarter of it
    constexpr double spreadNormalisation = 0.5;
    constexpr double spreadRatioFloor = 0.001;
    constexpr double spreadDifferenceGain = 2.0;
    constexpr double spreadRatioLowest = 0.707946;
    constexpr double spreadRatioHighest = 1.2;
    constexpr double heldRatioLevelFloor = 0.000316;
    constexpr double heldRatioLevelOffset = 0.1;
    constexpr double heldRatioLevelThreshold = 0.5; // the sum level above 0.6
    constexpr double heldRatioRise = 0.001;
    constexpr double heldRatioFall = 4.17e-05;
    constexpr double spreadReferenceScale = 0.446684;
    constexpr double spreadReferenceHighest = 1.0;

    constexpr double bandReferenceOffset = 2.0;

    constexpr double pulseHz = 65.0;
    constexpr double secondsPerSample = 2.08333333333333e-05; // 1 / 48000
    constexpr double pulseRampSlope = 2.0;
    constexpr double pulseRampOffset = 1.0;
    constexpr double pulseRampScale = 2.0;
    constexpr double pulseRampLift = 2.0;

    constexpr double pulseScaleDensity = 0.4;
    constexpr double pulseScaleLowest = 0.13;
    constexpr double pulseScaleHighest = 0.17;

    constexpr double subWeight = 0.944;
    constexpr double lowBandsWeight = 0.425;
    constexpr double handBackScale = 0.01258;
    constexpr double levellerScale = 0.07497;

    constexpr double lowEqualiserHz = 250.0;
    constexpr double lowEqualiserBandwidthHz = 100.0;
    constexpr double highEqualiserHz = 4500.0;
    constexpr double highEqualiserBandwidthHz = 2000.0;
    constexpr double equaliserGainDb = -1.0;
    constexpr int equalisedCodec = 2;

    constexpr double densityMakeUp = 0.4;
    constexpr double densityMakeUpLowest = 0.7;
    constexpr double densityMakeUpHighest = 1.584;
    constexpr double levellerWeight = 0.944;

    Pair pairOf (const StereoPair& p) noexcept { return { p.left, p.right }; }
    StereoPair stereoOf (const Pair& p) noexcept { return { p[0], p[1] }; }
} // namespace

double LowBandCompressors::pulseRampAt (std::uint32_t sampleCounter) noexcept
{
    const auto t = (double) sampleCounter * secondsPerSample;
    const auto position = remChecked (t, 1.0 / pulseHz);
    const auto ramp = ((pulseRampSlope * pulseHz * position) - pulseRampOffset) * pulseRampScale + pulseRampLift;
    return std::abs (std::max (0.0, ramp));
}

void LowBandCompressors::initialise() noexcept
{
    state = {};
    subCompressor.reset();
    bassCompressor.reset();
    lowSplit.setUp ({ lowSplitHz }, { lowSplitOrder }, modelRate);
    kWeighting.setUp (modelRate);
    lowEqualiser.setUp (ParametricEqFilter::Kind::centreDriven, 0.0, lowEqualiserBandwidthHz, 0.0);
    highEqualiser.setUp (ParametricEqFilter::Kind::centreDriven, 0.0, highEqualiserBandwidthHz, 0.0);
    clearNonFiniteStates (kHighPass, spreadHighPass, spreadRatio8Hz, spreadRatio4Hz, sumLevel200Hz, heldMaximum4Hz);
}

void LowBandCompressors::step (ChainSignals& s, const StageContext& context) noexcept
{
    // 1. The 95 Hz split of band 1.
    CrossoverFilter<1>::Bands halves;
    lowSplit.processWithParameters ({ s.secondSplit[0].left, s.secondSplit[0].right }, lowSplitHz, lowSplitOrder, modelRate, halves);
    s.subBand = { halves[0][0], halves[0][1] };
    s.bassBand = { halves[1][0], halves[1][1] };

    // 2. The K-weighted level of the band-limited pair above 170 Hz.
    const auto highLeft = kHighPass[0].process (s.bandLimited.left, kHighPass170Hz);
    const auto highRight = kHighPass[1].process (s.bandLimited.right, kHighPass170Hz);
    double weighted[2];
    kWeighting.process (highLeft, highRight, modelRate, weighted[0], weighted[1]);

    for (std::size_t c = 0; c < 2; ++c)
    {
        const auto v = std::abs (weighted[c]);
        auto& follower = state.kFollower[c];
        if (std::max (0.0, v - follower) > kFollowerStep)
            follower += kFollowerAttack * (v - follower);
        else
            follower += kFollowerDecay * (0.0 - follower);
    }

    // 3. Stereo spread of the programme above 350 Hz.
    const auto spreadLeft = spreadHighPass[0].process (spreadInputGain * s.codecOut.left, spreadHighPass350Hz);
    const auto spreadRight = spreadHighPass[1].process (spreadInputGain * s.codecOut.right, spreadHighPass350Hz);
    const auto peak = std::max (spreadPeakFloor, std::max (std::abs (spreadPeakGain * spreadLeft), std::abs (spreadPeakGain * spreadRight)));

    auto& envelope = state.spreadEnvelope;
    const auto envelopeRate = peak > envelope ? spreadEnvelopeAttack
                            : peak < spreadEnvelopeDecayBelow * envelope ? spreadEnvelopeDecay
                                                                         : 0.0;
    envelope += envelopeRate * (peak - envelope);

    const auto normalisedLeft = spreadLeft / (spreadNormalisation * envelope);
    const auto normalisedRight = spreadRight / (spreadNormalisation * envelope);
    const auto sumMagnitude = std::abs (normalisedLeft + normalisedRight);
    const auto ratio = limitTo (std::max (spreadRatioFloor, spreadDifferenceGain * std::abs (normalisedRight - normalisedLeft))
                                    / std::max (spreadRatioFloor, sumMagnitude),
                                spreadRatioLowest, spreadRatioHighest);
    const auto ratio8 = spreadRatio8Hz.lowPass (ratio, smoother8Hz);
    const auto ratio4 = spreadRatio4Hz.lowPass (ratio, smoother4Hz);
    const auto sumLevel = sumLevel200Hz.lowPass (std::max (spreadRatioFloor, sumMagnitude), smoother200Hz);

    // The ratio is held while the programme is quiet, so a fade does not read as width.
    const auto heldMove = std::max (heldRatioLevelFloor, sumLevel - heldRatioLevelOffset) > heldRatioLevelThreshold
                            ? ratio - state.heldRatio
                            : 0.0;
    state.heldRatio += heldRatioRise * std::max (0.0, heldMove) + heldRatioFall * std::min (0.0, heldMove);
    const auto heldMaximum = heldMaximum4Hz.lowPass (std::max (ratio4, state.heldRatio), smoother4Hz);

    s.spreadReference = spreadReferenceScale * limitTo (std::max (ratio8, heldMaximum), spreadRatioLowest, spreadReferenceHighest);
    s.bandReference = { std::sqrt (std::max (s.spreadReference, state.kFollower[0]) + bandReferenceOffset),
                        std::sqrt (std::max (s.spreadReference, state.kFollower[1]) + bandReferenceOffset) };

    // 4. The 65 Hz pulse that paces the releases of all six band compressors.
    s.pulseRamp = pulseRampAt (context.clock.sampleCounter);
    s.pulseScale = std::max (pulseScaleLowest, std::min (pulseScaleHighest, std::max (0.0, pulseScaleDensity * s.densityControl)));

    // 5. Band gains of controls 2 to 4 for the level-control bands; the fourth is limited where it is used.
    const auto& gr = s.gainReduction;
    s.bandGain2 = { std::max (0.0, 1.0 - gr[1].left), std::max (0.0, 1.0 - gr[1].right) };
    s.bandGain3 = { std::max (0.0, 1.0 - gr[2].left), std::max (0.0, 1.0 - gr[2].right) };
    s.bandGain4 = { 1.0 - gr[3].left, 1.0 - gr[3].right };

    // 6. The compressors. Their detectors share nothing with the values above but the inputs, so
    //    each runs whole here.
    const BandCompressor::Detector detector { pairOf (s.bandReference), s.pulseRamp, s.pulseScale };
    const auto& sub = subCompressor.process (pairOf (s.subBand), detector);
    const auto& bass = bassCompressor.process (pairOf (s.bassBand), detector);
    s.subCompressorGain = stereoOf (sub.gain);
    s.bassCompressorGain = stereoOf (bass.gain);

    // 7. Recombination with the upper bands, 178 samples late.
    const auto& upper = context.feedback.presenceBrilliance.enhanceReturnDelayed;
    s.recombinedPair = { lowBandsWeight * (subWeight * sub.output[0] + bass.output[0]) + upper.left,
                         lowBandsWeight * (subWeight * sub.output[1] + bass.output[1]) + upper.right };

    // 8. The leveller's input, equalised for codec 2 (both equalisers run every sample).
    const auto vLeft = levellerScale * s.recombinedPair.left;
    const auto vRight = levellerScale * s.recombinedPair.right;
    double e1Left, e1Right, e2Left, e2Right;
    lowEqualiser.processSample (vLeft, vRight, e1Left, e1Right, lowEqualiserHz, lowEqualiserBandwidthHz, equaliserGainDb);
    highEqualiser.processSample (e1Left, e1Right, e2Left, e2Right, highEqualiserHz, highEqualiserBandwidthHz, equaliserGainDb);
    const auto equalised = s.codecIndex == equalisedCodec;

    const auto makeUp = limitTo (densityMakeUp / s.densityControl, densityMakeUpLowest, densityMakeUpHighest);
    s.levellerInput = { (equalised ? e2Left : vLeft) * makeUp * levellerWeight,
                        (equalised ? e2Right : vRight) * makeUp * levellerWeight };
}

void LowBandCompressors::endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromLowBandCompressors& handBack) noexcept
{
    handBack.scaledRecombinedPair = { handBackScale * s.recombinedPair.left, handBackScale * s.recombinedPair.right };

    const auto reference = pairOf (s.bandReference);
    subCompressor.endOfSample ({ s.subBand.left * s.bassScale, s.subBand.right * s.bassScale }, reference);
    bassCompressor.endOfSample ({ s.bassBand.left * s.bassScale, s.bassBand.right * s.bassScale }, reference);
}
} // namespace tessaline
