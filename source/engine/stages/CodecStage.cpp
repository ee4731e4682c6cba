#include "engine/stages/CodecStage.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/NonFiniteStates.h"

namespace tessaline
{
namespace
{
    constexpr double half = 0.5;

    /** 2.5 h - 0.5 x, written as 1.5 h + (h - 0.5 x): -0.5 x at low frequencies, +0.75 x at high. */
    double tilt (OnePoleSection& highPass, double x) noexcept
    {
        constexpr double highShare = 1.5;
        const auto h = highPass.highPass (half * x, CodecStage::highPass10kHz);
        return highShare * h + (h - half * x);
    }

    /** One transposed-direct-form-II step of a section whose a0 is 1. */
    double transposedStep (const SectionCoefficients& c, double x, double& s1, double& s2) noexcept
    {
        const auto y = c.b[0] * x + s1;
        s1 = c.b[1] * x + s2 - c.a[1] * y;
        s2 = c.b[2] * x - c.a[2] * y;
        return y;
    }

    /** An eighth root as three square roots. */
    double eighthRoot (double x) noexcept { return std::sqrt (std::sqrt (std::sqrt (x))); }

    /** Steps 9 to 12 on both channels side by side (each keeps its own states; running them in
        lockstep lets the two long chains of sections overlap): emphasis, 14.5 kHz band limit, the
        phase-spread peak over the all-pass chain and the detector value e. */
    StereoPair detectorValues (CodecStage::Channel& left, CodecStage::Channel& right,
                               std::array<FirstOrderAllPass, CodecStage::numAllPasses>& allPassLeft,
                               std::array<FirstOrderAllPass, CodecStage::numAllPasses>& allPassRight, StereoPair u) noexcept
    {
        constexpr double emphasisV = 11.0;
        const auto vLeft = emphasisV * left.emphasisHighPassV.highPass (u.left, CodecStage::highPass10kHz) - u.left;
        const auto vRight = emphasisV * right.emphasisHighPassV.highPass (u.right, CodecStage::highPass10kHz) - u.right;

        constexpr double bandLimitGain = 9.44;
        const auto wLeft = bandLimitGain * left.ellipticLowPass.process (vLeft, CodecStage::ellipticLowPass14k5Hz);
        const auto wRight = bandLimitGain * right.ellipticLowPass.process (vRight, CodecStage::ellipticLowPass14k5Hz);

        constexpr double allPassCoefficient = limitTo (0.057, 0.0, 0.999999999);
        constexpr double directWeight = 1.015, twelfthWeight = 1.007;
        auto peakLeft = std::abs (directWeight * wLeft);
        auto peakRight = std::abs (directWeight * wRight);
        auto xLeft = wLeft, xRight = wRight;
        for (std::size_t k = 1; k <= CodecStage::numAllPasses; ++k)
        {
            xLeft = allPassLeft[k - 1].process (xLeft, allPassCoefficient);
            xRight = allPassRight[k - 1].process (xRight, allPassCoefficient);
            if (k == 12)
            {
                peakLeft = std::max (peakLeft, std::abs (twelfthWeight * xLeft));
                peakRight = std::max (peakRight, std::abs (twelfthWeight * xRight));
            }
            else if (k % 2 == 0)
            {
                peakLeft = std::max (peakLeft, std::abs (xLeft));
                peakRight = std::max (peakRight, std::abs (xRight));
            }
        }

        const auto value = [] (CodecStage::Channel& channel, double peak)
        {
            constexpr double bandWeight = 68.0, peakWeight = 0.5, highWeight = 87.0;
            const auto band = channel.bandLowPass.process (channel.bandHighPass.process (peak, CodecStage::detectorHighPass800Hz),
                                                           CodecStage::detectorLowPass10kHz);
            const auto high = channel.highPass.process (peak, CodecStage::detectorHighPass10kHz);
            const auto smoothed = channel.peakSmoother.lowPass (peak, CodecStage::smoother2Hz);
            const auto d = (bandWeight * band + peakWeight * peak + highWeight * high) * smoothed;

            constexpr double directShare = 0.25;
            const auto f = channel.detectorHighPass.highPass (d, CodecStage::highPass100Hz);
            return std::max (0.0, f + directShare * d);
        };
        return { value (left, peakLeft), value (right, peakRight) };
    }
} // namespace

void CodecStage::initialise() noexcept
{
    state = {};

    weightingShelf.setUp (ShelvingFilter::highShelf, shelfGainDb, shelfSlope, shelfCutoffHz);
    presencePeak.setUp (ParametricEqFilter::Kind::full, presencePeakHz, presencePeakBandwidthHz, presencePeakGainDb);
    airPeak.setUp (ParametricEqFilter::Kind::full, airPeakHz, airPeakBandwidthHz, airPeakGainDb);
    detectorBands.setUp ({ detectorCrossoverLowHz, detectorCrossoverHighHz }, { detectorCrossoverOrder, detectorCrossoverOrder });
    detectorSplit.setUp (detectorBands.getDesign());
    for (auto* channel : { &left, &right })
        clearNonFiniteStates (channel->tiltHighPass, channel->levelHighPass, channel->weightingHighPass,
                              channel->emphasisHighPassT, channel->emphasisHighPassV, channel->ellipticLowPass,
                              channel->bandHighPass, channel->bandLowPass, channel->highPass, channel->peakSmoother,
                              channel->detectorHighPass);
    clearNonFiniteStates (envelopeSmoother);
}

void CodecStage::release() noexcept
{
    weightingShelf.release();
    presencePeak.release();
    airPeak.release();
    detectorBands.release();
}

void CodecStage::step (ChainSignals& s, const StageContext& context) noexcept
{
    const auto& in = s.l2r2;
    const auto& inputs = context.inputs;

    const StereoPair x { tilt (left.tiltHighPass, in.left), tilt (right.tiltHighPass, in.right) };

    constexpr double gateReferenceScale = 7.943;
    s.gateReference = gateReferenceScale * inputs.freezeGateThresholdGain;

    // Level envelope: rises with the programme, falls at a thousandth of it.
    constexpr double envelopeScale = 30.0, envelopeRise = 0.0001, envelopeFall = 0.001;
    const auto levelLeft = left.levelHighPass.process (in.left, levelHighPass170Hz);
    const auto levelRight = right.levelHighPass.process (in.right, levelHighPass170Hz);
    const auto v = envelopeScale * std::max (std::abs (levelLeft), std::abs (levelRight));
    state.levelEnvelope = envelopeSmoother.lowPass (v - state.levelEnvelope > envelopeRise ? v : v * envelopeFall, smoother8Hz);

    // The divisor that normalises the weighted detector signal to the programme level.
    constexpr double thresholdScale = 10.0, idleTarget = 1.0, riseMargin = 0.1;
    constexpr double riseRate = limitTo (1.389e-05, 0.0, 1.0);
    constexpr double fallRate = limitTo (5e-06, 0.0, 0.8);
    constexpr double holdRate = limitTo (5e-14, 0.0, 0.8);
    const auto threshold = thresholdScale * s.gateReference;
    const auto above = state.levelEnvelope > threshold;
    const auto target = std::max (0.0, above ? std::max (threshold, v) : idleTarget);
    auto divisor = state.agcDivisor;
    if (target - divisor > riseMargin)
        divisor = divisor + riseRate * (target - divisor);
    else
        divisor = divisor + (above ? fallRate : holdRate) * (0.0 - divisor);
    state.agcDivisor = std::max (agcDivisorFloor, divisor);

    // High-frequency weighting.
    constexpr double noiseScale = 1e-6, weightingInputGain = 2.0, weightingScale = 0.0025;
    const auto noise = context.noise.inputNoise.value * noiseScale;
    auto weightedLeft = left.weightingHighPass.process (weightingInputGain * x.left + noise, weightingHighPass350Hz) * weightingScale;
    auto weightedRight = right.weightingHighPass.process (weightingInputGain * x.right + noise, weightingHighPass350Hz) * weightingScale;

    weightingShelf.setGainDb (shelfGainDb);
    weightingShelf.setSlope (shelfSlope);
    weightingShelf.setCutoffFrequency (shelfCutoffHz);
    weightingShelf.processSample (weightedLeft, weightedRight, weightedLeft, weightedRight);
    presencePeak.processSample (weightedLeft, weightedRight, weightedLeft, weightedRight,
                                presencePeakHz, presencePeakBandwidthHz, presencePeakGainDb);
    airPeak.processSample (weightedLeft, weightedRight, weightedLeft, weightedRight, airPeakHz, airPeakBandwidthHz, airPeakGainDb);

    // Normalised, emphasised above 10 kHz, and freed of its lowest frequencies.
    constexpr double emphasisT = 7.0;
    const auto qLeft = weightedLeft / state.agcDivisor;
    const auto qRight = weightedRight / state.agcDivisor;
    const auto tLeft = emphasisT * left.emphasisHighPassT.highPass (qLeft, highPass10kHz) - qLeft;
    const auto tRight = emphasisT * right.emphasisHighPassT.highPass (qRight, highPass10kHz) - qRight;

    auto lowLeft = tLeft, lowRight = tRight;
    for (std::size_t i = 0; i < ellipticLowPass25Hz.size(); ++i)
    {
        lowLeft = transposedStep (ellipticLowPass25Hz[i], lowLeft, state.ellipticLowPass25HzStates[i][0], state.ellipticLowPass25HzStates[i][1]);
        lowRight = transposedStep (ellipticLowPass25Hz[i], lowRight, state.ellipticLowPass25HzStates[i][2], state.ellipticLowPass25HzStates[i][3]);
    }

    // Three bands, the upper two lifted.
    FixedThreeBandSplit::Bands bands;
    detectorSplit.processSample ({ tLeft - lowLeft, tRight - lowRight }, bands);

    constexpr double middleBandWeight = 15.5, highBandWeight = 30.0;
    const auto uLeft = bands[0][0] + middleBandWeight * bands[1][0] + highBandWeight * bands[2][0];
    const auto uRight = bands[0][1] + middleBandWeight * bands[1][1] + highBandWeight * bands[2][1];

    const auto e = detectorValues (left, right, state.allPassLeft, state.allPassRight, { uLeft, uRight });
    const auto eLeft = e.left, eRight = e.right;

    // Peak hold: follows rises at once, releases while no rise has come for a while.
    constexpr double attackScale = 15.0, attackDecay = 0.0015, releaseRate = 0.000252;
    auto& level = state.hfDetectorLevel;
    auto& r = state.attackIndicator;
    const auto riseLeft = std::max (0.0, eLeft - level.left);
    const auto riseRight = std::max (0.0, eRight - level.right);
    r = r + std::max (0.0, std::max (attackScale * riseLeft, attackScale * riseRight) - r) - attackDecay * r;
    const auto k = limitTo (1.0 - r, 0.0, 1.0);
    level.left = level.left + riseLeft - releaseRate * k * level.left;
    level.right = level.right + riseRight - releaseRate * k * level.right;

    // The low-pass opening, no lower than the codec's floor.
    constexpr double highestCodec = 3.0;
    constexpr std::array<double, 4> codecFloor { 1.0, 0.2, 0.1, 0.2 };
    constexpr double lowestOpening = 0.01;
    const auto codec = limitTo (inputs.codec, 0.0, highestCodec);
    const auto codecMinimum = codecFloor[(std::size_t) codec];
    const auto openingLeft = limitTo (limitTo (eighthRoot (level.left), codecMinimum, 1.0), lowestOpening, 1.0);
    const auto openingRight = limitTo (limitTo (eighthRoot (level.right), codecMinimum, 1.0), lowestOpening, 1.0);

    const auto delayed = state.lookAheadLine.oldest();
    state.lookAheadLine.push (x);

    auto& s1 = state.lowPass1;
    auto& s2 = state.lowPass2;
    s1.left = s1.left + openingLeft * (delayed.left / eighthRoot (openingLeft) - s1.left);
    s1.right = s1.right + openingRight * (delayed.right / eighthRoot (openingRight) - s1.right);
    s2.left = s2.left + openingLeft * (s1.left - s2.left);
    s2.right = s2.right + openingRight * (s1.right - s2.right);

    constexpr double codecOnAbove = 0.5;
    s.codecOut = codec > codecOnAbove ? s2 : x;
}

void CodecStage::endOfSample (const ChainSignals&, const StageContext&) noexcept
{
}
} // namespace tessaline
