#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/ChainSignals.h"
#include "engine/blocks/filters/AllPassSections.h"
#include "engine/blocks/filters/BiquadSection.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/CrossoverFilter.h"
#include "engine/blocks/filters/DelayLine.h"
#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/filters/FoldedGainCascade.h"
#include "engine/blocks/lanes/LaneConstants.h"
#include "engine/blocks/filters/LaneCrossoverSplits.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/filters/OnePoleSection.h"
#include "engine/blocks/filters/SharedFilters.h"
#include "engine/blocks/filters/ParametricEqFilter.h"
#include "engine/blocks/filters/ShelvingFilter.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
/** The tilt signal and, with a codec chosen, the 750-sample look-ahead dynamic low-pass steered by
    its high-frequency detector. Reads the input noise through the context.

    The detector runs every sample whatever the codec choice, so switching a codec on finds it
    already settled; only the last step chooses between the tilt signal and the low-passed line.
    Both channels run side by side in the lanes of one vector, each with its own arithmetic. */
struct CodecStage
{
    static constexpr bool runsInQuads = false;

    static constexpr std::size_t lookAhead = 750;
    static constexpr std::size_t numAllPasses = 14;

    // The shared filters it runs: the 10 kHz one-pole high-pass (the tilt and the two detector
    // emphases); the level envelope's 170 Hz Butterworth high-pass and 8 Hz smoother; the high-frequency
    // weighting's 350 Hz Butterworth high-pass; the detector's 100 Hz one-pole high-pass and 2 Hz smoother.

    // High-frequency weighting.
    static constexpr double shelfCutoffHz = 3500.0, shelfGainDb = 5.0, shelfSlope = 1.0;
    static constexpr double presencePeakHz = 5500.0, presencePeakBandwidthHz = 2000.0, presencePeakGainDb = 5.4;
    static constexpr double airPeakHz = 17500.0, airPeakBandwidthHz = 2800.0, airPeakGainDb = 20.0;

    // 6th-order elliptic low-pass at 25 Hz (transposed direct form II); T minus its output keeps
    // what lies above its stopband edge (60 dB down from about 37 Hz).
    static constexpr std::array<SectionCoefficients, 3> ellipticLowPass25Hz {
        SectionCoefficients { { 0.00099742650487488, -0.0019945763274228, 0.00099742650487488 }, { 1.0, -1.996966921746864, 0.9969703848303482 } },
        SectionCoefficients { { 1.0, -1.9999582534324, 0.999999999999999 }, { 1.0, -1.998230761471499, 0.9982385159591015 } },
        SectionCoefficients { { 1.0, -1.99997504089545, 0.9999999999999999 }, { 1.0, -1.999468743777663, 0.9994796034101068 } }
    };

    static constexpr double detectorCrossoverLowHz = 1500.0, detectorCrossoverHighHz = 5000.0, detectorCrossoverOrder = 2.0;

    // 10th-order elliptic low-pass: flat to 14.5 kHz (0.15 dB ripple), 80 dB down from 15.51 kHz.
    static constexpr DirectFormCascade<5>::Coefficients ellipticLowPass14k5Hz {
        DirectFormCoefficients { 0.973644782380342, 0.546084673439848, 0.887189587800324, 0.979439315807506 },
        DirectFormCoefficients { 1.08509631245542, 0.312812140864676, 0.74089816694136, 1.18206521222534 },
        DirectFormCoefficients { 1.29922645542158, -0.122158664265487, 0.482100795618428, 1.54355950162882 },
        DirectFormCoefficients { 2.88164634225001, -0.626891721413543, 0.185101135056754, 1.93133964219041 },
        DirectFormCoefficients { 0.0064443476471549, 0.646931673769063, 0.968502431581275, 0.896638994387034 }
    };

    // Detector value filters: Butterworth sections (Q 0.7071).
    static constexpr DirectFormCoefficients detectorHighPass800Hz =
        DirectFormCoefficients::highPass (0.928623777856504, -1.85214648539594, 0.862348626030081);
    static constexpr double butterworth10kHzA1 = -0.30756635979221, butterworth10kHzA2 = 0.188345160884045;
    static constexpr DirectFormCoefficients detectorLowPass10kHz =
        DirectFormCoefficients::lowPass (0.220194700272959, butterworth10kHzA1, butterworth10kHzA2);
    static constexpr DirectFormCoefficients detectorHighPass10kHz =
        DirectFormCoefficients::highPass (0.373977880169064, butterworth10kHzA1, butterworth10kHzA2);

    /** Keeps the divisor of the weighted detector signal away from 0. The divisor starts from 0 at
        initialise and, with the threshold at its lowest, could stay there or decay to it; normal
        programme keeps it far above (1.389e-05 after the first sample, rising from there). */
    static constexpr double agcDivisorFloor = 1e-10;

    /** Everything initialise resets. */
    struct State
    {
        double levelEnvelope = 0.0;
        double agcDivisor = 0.0;
        LanePair hfDetectorLevel = LanePair::both (0.0); // I
        double attackIndicator = 0.0;                     // r
        LanePair lowPass1 = LanePair::both (0.0), lowPass2 = LanePair::both (0.0); // s1, s2 of the two-pole low-pass
        DelayLine<LanePair, lookAhead> lookAheadLine;
        FirstOrderAllPassChain<LanePair, numAllPasses> allPasses {};
        // The sections of the three weighting objects (cleared by their set-up) and the 25 Hz
        // elliptic (cleared on the first step after initialise).
        UnitLeadTransposedSectionLanes<LanePair> weightingShelf, presencePeak, airPeak; // their gains in the high-pass
        std::array<UnitEndsTransposedSectionLanes<LanePair>, 3> ellipticLowPass25Hz {}; // their gains taken first
    };

    void initialise() noexcept;
    /** One sample, in the form of the chain it is compiled into. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&) noexcept {}

    /** Marks the embedded filter objects released; frees nothing. */
    void release() noexcept;

    State state;

    // Embedded filter objects, set up again by every initialise. Their values are constants, so
    // each designs once at set-up and the step runs that design itself.
    ShelvingFilter weightingShelf;
    ParametricEqFilter presencePeak, airPeak;
    CrossoverFilter<2> detectorBands;
    LaneThreeBandSplit detectorSplit;

    /** The objects' sections as the step runs them, their gains taken in the weighting's high-pass
        beside the level envelope's. */
    struct Sections
    {
        DirectFormSectionLanes<LaneQuad>::Coefficients levelAndWeightingHighPass;
        UnitLeadTransposedSectionLanes<LanePair>::Coefficients weightingShelf, presencePeak, airPeak;
    };
    Sections sections {};

    // Runs on across initialise, from zero at construction only; both channels in the lanes.
    struct RunningFilters
    {
        LaneOnePoleSection tiltHighPass;
        DirectFormSectionLanes<LaneQuad> levelAndWeightingHighPass; // 170 Hz on L2/R2 beside 350 Hz on 2 X + n
        LaneOnePoleSection emphasisHighPassT, emphasisHighPassV;
        FoldedGainCascade<LanePair, 5> ellipticLowPass; // with the band limit's gain
        DirectFormSectionLanes<LaneQuad> detectorHighPasses; // 800 Hz beside 10 kHz, both on the peak
        LaneDirectFormSection bandLowPass;
        LaneOnePoleSection peakSmoother;
        LaneOnePoleSection detectorHighPass;
    };
    RunningFilters running;
    OnePoleSection envelopeSmoother;
};

namespace codecStageDetail
{
    // Factors that follow a linear filter are taken into its input gain.
    constexpr DirectFormCoefficients withGain (DirectFormCoefficients c, double gain) noexcept { return { gain * c.g, c.a1, c.a2, c.b1 }; }
    constexpr OnePoleCoefficients withGain (OnePoleCoefficients c, double gain) noexcept { return { gain * c.b, c.p }; }

    // The weighting's input 2 X + n, taken as X + n / 2 with the 2 in the high-pass's gain, beside
    // its scale of 0.0025.
    inline constexpr double weightingInputGain = 2.0, weightingScale = 0.0025;
    inline constexpr double emphasisT = 7.0, emphasisV = 11.0;
    inline constexpr double bandWeight = 68.0, highWeight = 87.0;
    // The detector value d = (band + 0.5 peak + high) smoothed and its high-pass plus 0.25 d, formed
    // as a quarter of d from (2 band + peak + 2 high) times an eighth of the smoothed peak, with a 4
    // in the high-pass's gain.
    inline constexpr double peakWeight = 0.5, directShare = 0.25;

    // 2.5 h - 0.5 x with h the high-pass of 0.5 x: -0.5 x at low frequencies, +0.75 x at high. The
    // tilt's 2.5 times the high-pass of half its input is taken in the high-pass's gain.
    inline constexpr double tiltHalf = 0.5;
    inline constexpr auto tiltHighPass = withGain (highPass10kHz, 2.5 * tiltHalf);
    inline constexpr auto emphasisHighPassT = withGain (highPass10kHz, emphasisT);
    inline constexpr auto emphasisHighPassV = withGain (highPass10kHz, emphasisV);
    inline constexpr double bandLimitGain = 9.44;
    inline constexpr auto weightedHighPass10kHz = withGain (CodecStage::detectorHighPass10kHz, highWeight / peakWeight);
    inline constexpr auto weightedLowPass10kHz = withGain (CodecStage::detectorLowPass10kHz, bandWeight / peakWeight);
    inline constexpr auto weightedSmoother2Hz = withGain (smoother2Hz, peakWeight * directShare);
    inline constexpr auto weightedHighPass100Hz = withGain (highPass100Hz, 1.0 / directShare);
    // Each section of the 25 Hz elliptic has equal numerator ends: its b0 is taken out, and all
    // three go first.
    inline constexpr double ellipticLowPass25HzGain = CodecStage::ellipticLowPass25Hz[0].b[0] * CodecStage::ellipticLowPass25Hz[1].b[0]
                                                    * CodecStage::ellipticLowPass25Hz[2].b[0];

    inline constexpr double middleBandWeight = 15.5, highBandWeight = 30.0;

    inline constexpr double allPassCoefficient = limitTo (0.057, 0.0, 0.999999999);
    inline constexpr double directWeight = 1.015, twelfthWeight = 1.007;

    inline constexpr double attackScale = 15.0;

    // The low-pass opening: no lower than the codec's floor, never below 0.01.
    inline constexpr std::array<double, 4> codecFloor { 1.0, 0.2, 0.1, 0.2 };
    inline constexpr double lowestOpening = 0.01;

    inline LanePair tilt (LaneOnePoleSection& highPass, LanePair x) noexcept
    {
        return highPass.highPass (x, laneConstant<LaneOnePoleSection::Coefficients, tiltHighPass>) - laneConstant<LanePair, tiltHalf> * x;
    }

    /** An eighth root as three square roots. */
    inline LanePair eighthRoot (LanePair x) noexcept { return sqrt (sqrt (sqrt (x))); }

    /** The detector value e from the three-band sum: emphasis, 14.5 kHz band limit, the
        phase-spread peak over the all-pass chain, and the peak's weighting. */
    inline LanePair detectorValues (CodecStage::RunningFilters& f,
                                    FirstOrderAllPassChain<LanePair, CodecStage::numAllPasses>& allPasses, LanePair u) noexcept
    {
        const auto v = f.emphasisHighPassV.highPass (u, laneConstant<LaneOnePoleSection::Coefficients, emphasisHighPassV>) - u; // 11 times the high-pass
        const auto w = f.ellipticLowPass.process (v, laneConstant<FoldedGainCascade<LanePair, 5>::Coefficients, CodecStage::ellipticLowPass14k5Hz, bandLimitGain>); // the band limit times 9.44

        auto peak = abs (laneConstant<LanePair, directWeight> * w);
        auto x = w;
        for (std::size_t k = 1; k <= CodecStage::numAllPasses; ++k)
        {
            x = allPasses.process (k - 1, x, laneConstant<LanePair, allPassCoefficient>);
            if (k == 12)
                peak = max (peak, abs (laneConstant<LanePair, twelfthWeight> * x));
            else if (k % 2 == 0)
                peak = max (peak, abs (x));
        }

        // The band and the high part carry twice their weights of 68 and 87 in their filters' gains.
        const auto highPassed = f.detectorHighPasses.process (LaneQuad::of (peak, peak), laneConstantsSideBySide<DirectFormSectionLanes<LaneQuad>::Coefficients, CodecStage::detectorHighPass800Hz, weightedHighPass10kHz>);
        const auto band = f.bandLowPass.process (highPassed.first(), laneConstant<LaneDirectFormSection::Coefficients, weightedLowPass10kHz>);
        const auto high = highPassed.second();
        const auto smoothed = f.peakSmoother.lowPass (peak, laneConstant<LaneOnePoleSection::Coefficients, weightedSmoother2Hz>);
        const auto quarterD = (band + peak + high) * smoothed;

        return max (laneConstant<LanePair, zeroInLanes>, f.detectorHighPass.highPass (quarterD, laneConstant<LaneOnePoleSection::Coefficients, weightedHighPass100Hz>) + quarterD);
    }
} // namespace codecStageDetail

inline void CodecStage::run (ChainSignals& s, const StageContext& context) noexcept
{
    using namespace codecStageDetail;

    const auto in = LanePair::of (s.l2r2.left, s.l2r2.right);
    const auto& inputs = context.inputs;
    auto& f = running;

    const auto x = tilt (f.tiltHighPass, in);

    // The level envelope's high-pass and the weighting's, side by side.
    constexpr double noiseScale = 1e-6;
    const auto noise = LanePair::both (context.noise.inputNoise.value * (noiseScale / weightingInputGain));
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
    constexpr double riseRate = limitTo (1.389e-05, 0.0, 1.0); // per sample: a time constant of about 1.5 s
    constexpr double fallRate = limitTo (5e-06, 0.0, 0.8);     // per sample: a time constant of about 4.2 s
    constexpr double holdRate = limitTo (5e-14, 0.0, 0.8);     // per sample: in effect held (some 13 years)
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
    const auto q = weighted / LanePair::both (state.agcDivisor);
    const auto t = f.emphasisHighPassT.highPass (q, laneConstant<LaneOnePoleSection::Coefficients, emphasisHighPassT>) - q; // 7 times the high-pass

    auto low = laneConstant<LanePair, ellipticLowPass25HzGain> * t;
    for (std::size_t i = 0; i < ellipticLowPass25Hz.size(); ++i)
        low = state.ellipticLowPass25Hz[i].process (
            low, laneConstant<std::array<UnitEndsTransposedSectionLanes<LanePair>::Coefficients, 3>, ellipticLowPass25Hz>[i]);

    // Three bands, the upper two lifted.
    const auto bands = detectorSplit.process (t - low);
    const auto u = bands[0] + laneConstant<LanePair, middleBandWeight> * bands[1] + laneConstant<LanePair, highBandWeight> * bands[2];

    const auto e = detectorValues (f, state.allPasses, u);

    // Peak hold: follows rises at once, releases while no rise has come for a while.
    // Per sample: the attack indicator decays with a time constant of about 14 ms, the level releases
    // with one of about 83 ms (longer while attacks keep the indicator up).
    constexpr double attackDecay = 0.0015, releaseRate = 0.000252;
    auto& level = state.hfDetectorLevel;
    auto& r = state.attackIndicator;
    const auto rise = max (laneConstant<LanePair, zeroInLanes>, e - level);
    const auto attack = laneConstant<LanePair, attackScale> * rise;
    r = r + std::max (0.0, std::max (attack.lane0(), attack.lane1()) - r) - attackDecay * r;
    const auto k = limitTo (1.0 - r, 0.0, 1.0);
    level = level + rise - LanePair::both (releaseRate * k) * level;

    // The low-pass opening, no lower than the codec's floor.
    constexpr double highestCodec = 3.0;
    const auto codec = limitTo (inputs.codec, 0.0, highestCodec);
    // The limited codec is never negative: its conversion through int truncates it as the unsigned
    // one would, in one instruction where the unsigned one also tests for values beyond 2^63.
    const auto codecIndex = (std::size_t) (int) codec;
    const auto& codecMinimum = laneConstant<std::array<LanePair, 4>, codecFloor>[codecIndex];
    const auto delayed = state.lookAheadLine.oldest();
    state.lookAheadLine.push (x);

    auto& s1 = state.lowPass1;
    auto& s2 = state.lowPass2;
    if (codecIndex == 0) // the floor of 1
    {
        // Without a codec the opening is 1, and so is its root: the same steps without the roots.
        s1 = s1 + (delayed - s1);
        s2 = s2 + (s1 - s2);
    }
    else
    {
        const auto& one = laneConstant<LanePair, oneInLanes>;
        const auto opening = limitTo (limitTo (eighthRoot (level), codecMinimum, one), laneConstant<LanePair, lowestOpening>, one);
        s1 = s1 + opening * (delayed / eighthRoot (opening) - s1);
        s2 = s2 + opening * (s1 - s2);
    }

    constexpr double codecOnAbove = 0.5;
    const auto out = codec > codecOnAbove ? s2 : x;
    s.codecOut = stereoOf (out);
}
} // namespace tessaline
