#include "engine/stages/CodecStage.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/NonFiniteStates.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
namespace
{
    // The step's coefficients and factors, each broadcast into both lanes once when the program
    // starts, so the step reads them straight from memory.
    LanePair both (double x) noexcept { return LanePair::both (x); }

    // Factors that follow a linear filter are taken into its input gain.
    constexpr DirectFormCoefficients withGain (DirectFormCoefficients c, double gain) noexcept { return { gain * c.g, c.a1, c.a2, c.b1 }; }
    constexpr OnePoleCoefficients withGain (OnePoleCoefficients c, double gain) noexcept { return { gain * c.b, c.p }; }

    // The weighting's input 2 X + n, taken as X + n / 2 with the 2 in the high-pass's gain, beside
    // its scale of 0.0025.
    constexpr double weightingInputGain = 2.0, weightingScale = 0.0025;
    constexpr double emphasisT = 7.0, emphasisV = 11.0;
    constexpr double bandWeight = 68.0, highWeight = 87.0;
    // The detector value d = (band + 0.5 peak + high) smoothed and its high-pass plus 0.25 d, formed
    // as a quarter of d from (2 band + peak + 2 high) times an eighth of the smoothed peak, with a 4
    // in the high-pass's gain.
    constexpr double peakWeight = 0.5, directShare = 0.25;

    namespace lane
    {
        using OnePole = LaneOnePoleSection::Coefficients;
        using Section = LaneDirectFormSection::Coefficients;
        // The tilt's 2.5 times the high-pass of half its input.
        const auto tiltHighPass = OnePole::of (withGain (CodecStage::highPass10kHz, 2.5 * 0.5));
        const auto emphasisHighPassT = OnePole::of (withGain (CodecStage::highPass10kHz, emphasisT));
        const auto emphasisHighPassV = OnePole::of (withGain (CodecStage::highPass10kHz, emphasisV));
        constexpr double bandLimitGain = 9.44;
        const auto ellipticLowPass14k5Hz = FoldedGainCascade<LanePair, 5>::Coefficients::of (CodecStage::ellipticLowPass14k5Hz, bandLimitGain);
        const auto detectorHighPasses = DirectFormSectionLanes<LaneQuad>::Coefficients::sideBySide (
            CodecStage::detectorHighPass800Hz, withGain (CodecStage::detectorHighPass10kHz, highWeight / peakWeight));
        const auto detectorLowPass10kHz = Section::of (withGain (CodecStage::detectorLowPass10kHz, bandWeight / peakWeight));
        const auto smoother2Hz = OnePole::of (withGain (CodecStage::smoother2Hz, peakWeight * directShare));
        const auto highPass100Hz = OnePole::of (withGain (CodecStage::highPass100Hz, 1.0 / directShare));
        // Each section's numerator ends are equal: its b0 is taken out, and all three go first.
        using UnitEnds = UnitEndsTransposedSectionLanes<LanePair>::Coefficients;
        const std::array<UnitEnds, 3> ellipticLowPass25Hz { UnitEnds::of (CodecStage::ellipticLowPass25Hz[0]),
                                                            UnitEnds::of (CodecStage::ellipticLowPass25Hz[1]),
                                                            UnitEnds::of (CodecStage::ellipticLowPass25Hz[2]) };
        const auto ellipticLowPass25HzGain = LanePair::both (CodecStage::ellipticLowPass25Hz[0].b[0] * CodecStage::ellipticLowPass25Hz[1].b[0]
                                                             * CodecStage::ellipticLowPass25Hz[2].b[0]);
    } // namespace lane

    const auto zero = both (0.0), one = both (1.0);

    // 2.5 h - 0.5 x with h the high-pass of 0.5 x: -0.5 x at low frequencies, +0.75 x at high.
    const auto tiltHalf = both (0.5);

    const auto middleBandWeight = both (15.5), highBandWeight = both (30.0);

    const auto allPassCoefficient = both (limitTo (0.057, 0.0, 0.999999999));
    const auto directWeight = both (1.015), twelfthWeight = both (1.007);

    const auto attackScale = both (15.0);

    // The low-pass opening: no lower than the codec's floor, never below 0.01.
    const std::array<LanePair, 4> codecFloor { both (1.0), both (0.2), both (0.1), both (0.2) };
    const auto lowestOpening = both (0.01);

    LanePair tilt (LaneOnePoleSection& highPass, LanePair x) noexcept
    {
        return highPass.highPass (x, lane::tiltHighPass) - tiltHalf * x;
    }

    /** An eighth root as three square roots. */
    LanePair eighthRoot (LanePair x) noexcept { return sqrt (sqrt (sqrt (x))); }

    /** The detector value e from the three-band sum: emphasis, 14.5 kHz band limit, the
        phase-spread peak over the all-pass chain, and the peak's weighting. */
    LanePair detectorValues (CodecStage::RunningFilters& f,
                             FirstOrderAllPassChain<LanePair, CodecStage::numAllPasses>& allPasses, LanePair u) noexcept
    {
        const auto v = f.emphasisHighPassV.highPass (u, lane::emphasisHighPassV) - u; // 11 times the high-pass
        const auto w = f.ellipticLowPass.process (v, lane::ellipticLowPass14k5Hz); // the band limit times 9.44

        auto peak = abs (directWeight * w);
        auto x = w;
        for (std::size_t k = 1; k <= CodecStage::numAllPasses; ++k)
        {
            x = allPasses.process (k - 1, x, allPassCoefficient);
            if (k == 12)
                peak = max (peak, abs (twelfthWeight * x));
            else if (k % 2 == 0)
                peak = max (peak, abs (x));
        }

        // The band and the high part carry twice their weights of 68 and 87 in their filters' gains.
        const auto highPassed = f.detectorHighPasses.process (LaneQuad::of (peak, peak), lane::detectorHighPasses);
        const auto band = f.bandLowPass.process (highPassed.first(), lane::detectorLowPass10kHz);
        const auto high = highPassed.second();
        const auto smoothed = f.peakSmoother.lowPass (peak, lane::smoother2Hz);
        const auto quarterD = (band + peak + high) * smoothed;

        return max (zero, f.detectorHighPass.highPass (quarterD, lane::highPass100Hz) + quarterD);
    }
} // namespace

void CodecStage::initialise() noexcept
{
    state = {};

    weightingShelf.setUp (ShelvingFilter::highShelf, shelfGainDb, shelfSlope, shelfCutoffHz);
    presencePeak.setUp (ParametricEqFilter::Kind::full, presencePeakHz, presencePeakBandwidthHz, presencePeakGainDb);
    airPeak.setUp (ParametricEqFilter::Kind::full, airPeakHz, airPeakBandwidthHz, airPeakGainDb);
    detectorBands.setUp ({ detectorCrossoverLowHz, detectorCrossoverHighHz }, { detectorCrossoverOrder, detectorCrossoverOrder });
    detectorSplit.setUp (detectorBands.getDesign().sections);

    using Weighting = UnitLeadTransposedSectionLanes<LanePair>::Coefficients;
    const auto weightingGain = Weighting::gainOf (weightingShelf.getSection()) * Weighting::gainOf (presencePeak.getSection())
                             * Weighting::gainOf (airPeak.getSection());
    sections.levelAndWeightingHighPass = DirectFormSectionLanes<LaneQuad>::Coefficients::sideBySide (
        levelHighPass170Hz, withGain (weightingHighPass350Hz, weightingInputGain * weightingScale * weightingGain));
    sections.weightingShelf = Weighting::of (weightingShelf.getSection());
    sections.presencePeak = Weighting::of (presencePeak.getSection());
    sections.airPeak = Weighting::of (airPeak.getSection());

    auto& f = running;
    clearNonFiniteStates (f.tiltHighPass, f.levelAndWeightingHighPass, f.emphasisHighPassT, f.emphasisHighPassV,
                          f.ellipticLowPass, f.detectorHighPasses, f.bandLowPass, f.peakSmoother, f.detectorHighPass,
                          envelopeSmoother);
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
    runInBestForm (*this, s, context);
}

inline void CodecStage::run (ChainSignals& s, const StageContext& context) noexcept
{
    const auto in = LanePair::of (s.l2r2.left, s.l2r2.right);
    const auto& inputs = context.inputs;
    auto& f = running;

    const auto x = tilt (f.tiltHighPass, in);

    // The level envelope's high-pass and the weighting's, side by side.
    constexpr double noiseScale = 1e-6;
    const auto noise = both (context.noise.inputNoise.value * (noiseScale / weightingInputGain));
    const auto highPassed = f.levelAndWeightingHighPass.process (LaneQuad::of (in, x + noise),
                                                                 sections.levelAndWeightingHighPass);

    constexpr double gateReferenceScale = 7.943;
    s.gateReference = gateReferenceScale * inputs.freezeGateThresholdGain;

    // Level envelope: rises with the programme, falls at a thousandth of it.
    constexpr double envelopeScale = 30.0, envelopeRise = 0.0001, envelopeFall = 0.001;
    const auto programme = abs (highPassed.first());
    const auto v = envelopeScale * std::max (programme.lane0(), programme.lane1());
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
    auto weighted = highPassed.second();
    weighted = state.weightingShelf.process (weighted, sections.weightingShelf);
    weighted = state.presencePeak.process (weighted, sections.presencePeak);
    weighted = state.airPeak.process (weighted, sections.airPeak);

    // Normalised, emphasised above 10 kHz, and freed of its lowest frequencies.
    const auto q = weighted / both (state.agcDivisor);
    const auto t = f.emphasisHighPassT.highPass (q, lane::emphasisHighPassT) - q; // 7 times the high-pass

    auto low = lane::ellipticLowPass25HzGain * t;
    for (std::size_t i = 0; i < ellipticLowPass25Hz.size(); ++i)
        low = state.ellipticLowPass25Hz[i].process (low, lane::ellipticLowPass25Hz[i]);

    // Three bands, the upper two lifted.
    const auto bands = detectorSplit.process (t - low);
    const auto u = bands[0] + middleBandWeight * bands[1] + highBandWeight * bands[2];

    const auto e = detectorValues (f, state.allPasses, u);

    // Peak hold: follows rises at once, releases while no rise has come for a while.
    constexpr double attackDecay = 0.0015, releaseRate = 0.000252;
    auto& level = state.hfDetectorLevel;
    auto& r = state.attackIndicator;
    const auto rise = max (zero, e - level);
    const auto attack = attackScale * rise;
    r = r + std::max (0.0, std::max (attack.lane0(), attack.lane1()) - r) - attackDecay * r;
    const auto k = limitTo (1.0 - r, 0.0, 1.0);
    level = level + rise - both (releaseRate * k) * level;

    // The low-pass opening, no lower than the codec's floor.
    constexpr double highestCodec = 3.0;
    const auto codec = limitTo (inputs.codec, 0.0, highestCodec);
    const auto& codecMinimum = codecFloor[(std::size_t) codec];
    const auto delayed = state.lookAheadLine.oldest();
    state.lookAheadLine.push (x);

    auto& s1 = state.lowPass1;
    auto& s2 = state.lowPass2;
    if (codecMinimum.lane0() == 1.0)
    {
        // Without a codec the opening is 1, and so is its root: the same steps without the roots.
        s1 = s1 + (delayed - s1);
        s2 = s2 + (s1 - s2);
    }
    else
    {
        const auto opening = limitTo (limitTo (eighthRoot (level), codecMinimum, one), lowestOpening, one);
        s1 = s1 + opening * (delayed / eighthRoot (opening) - s1);
        s2 = s2 + opening * (s1 - s2);
    }

    constexpr double codecOnAbove = 0.5;
    const auto out = codec > codecOnAbove ? s2 : x;
    s.codecOut = stereoOf (out);
}

} // namespace tessaline
