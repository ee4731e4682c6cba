#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/ChainSignals.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/DirectFormChain.h"
#include "engine/blocks/dynamics/GatedFollower.h"
#include "engine/blocks/filters/KWeightingFilter.h"
#include "engine/blocks/lanes/LaneConstants.h"
#include "engine/blocks/dynamics/LaneFollowers.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/filters/OnePoleSection.h"
#include "engine/blocks/filters/SharedFilters.h"
#include "engine/blocks/filters/ParametricEqFilter.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
/** The slow loudness leveller between LUFS Drive and LUFS Target, with its 60 second Window
    and ITU Compliance behaviour. Owns the leveller dither.

    The pair is divided by 1 + K, K following a K-weighted, slightly equalised level through four
    trackers; a stereo analysis of a band-limited copy raises the measured level of programme with
    little side content when ITU Compliance asks for it. */
struct LoudnessLeveller
{
    static constexpr bool runsInQuads = false;

    static constexpr int subSonicSections = 3;
    static constexpr int bandLimitSections = 5; // four elliptic low-pass sections, then a high-pass

    /** Everything initialise resets. */
    struct State
    {
        double detectorEnvelope = 0.0;
        StereoPair previousWeighted;
        double sideFollower = 0.0;
        double gatedSideFollower = 0.0;
        std::array<double, 2> heldSpread {}; // the last outputs of the 8 and 4 Hz gated smoothers, held while the gate is shut
        std::array<double, 2> positiveFollower {};
        std::array<double, 2> negativeFollower {};
        double levelTracker = 0.0;
        double slowLevel = 0.0;
        std::array<double, 4> gainTracker {};

        KWeightingFilter kWeighting; // at the model rate
        ParametricEqFilter presenceEqualiser;
    };

    void initialise() noexcept;
    /** One sample, in the form of the chain it is compiled into. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&, RandomSource& levellerDither) noexcept { levellerDither.draw(); }

    State state;

    // Runs on across initialise: the fixed filter sections and smoothers; both channels run side by
    // side in each pair (left in lane 0), the spread smoothers at 8 and 4 Hz likewise.
    LaneOnePoleSection driveAndTrimSmoothers; // 0.05 Hz and 0.2 Hz
    LaneDirectFormCascade<subSonicSections> subSonicHighPass;
    LaneDirectFormChain<bandLimitSections> detectorBandLimit;
    QuadOnePoleSection levelSmoothers500Hz; // side, mid, peak, ITU Compliance
    LaneOnePoleSection spreadSmoothers8And4Hz;
    OnePoleSection spreadSmoother10Hz;
    LaneOnePoleSection lowContent60Hz;
    LaneOnePoleSection asymmetrySmoother; // 3 Hz
    OnePoleSection levelSmoother2Hz;
    LaneOnePoleSection excessHighPass50Hz;
    LaneOnePoleSection excessSmoother20Hz;

    /** The ITU factor for the last smoothed ITU Compliance it was taken of: the smoother settles on
        the setting, and the same value gives the same roots (NaN never matches). */
    struct ItuFactor
    {
        double itu = std::numeric_limits<double>::quiet_NaN();
        double factor = 0.0;
    };
    ItuFactor ituFactorMemo;
};

namespace loudnessLevellerDetail
{
    // Besides its own filters the leveller runs the shared 0.2, 2, 3, 4, 8, 10, 20 and 500 Hz smoothers,
    // the 50 Hz high-pass and the 350 Hz Butterworth high-pass.

    // Drive and trim
    inline constexpr OnePoleCoefficients smoother0_05Hz { 3.272481638329931e-06, 0.9999934550367232 };
    inline constexpr double driveFloor = 0.025;
    inline constexpr double driveBoost = 1.58489319246; // +4 dB
    inline constexpr double levelTrimTarget = 0.3092; // -10.2 dB
    inline constexpr double targetScale = 3.16228;
    inline constexpr double outputScale = 3.2;

    // 6th-order elliptic sub-sonic high-pass, flat from 0.1 Hz.
    inline constexpr std::array<DirectFormCoefficients, LoudnessLeveller::subSonicSections> subSonicHighPassSections {
        DirectFormCoefficients { 2.2673957771051807, -1.9999881382437183, 0.9999881383698982, -1.9999999999903584 },
        DirectFormCoefficients { 10.117261018597727, -1.999975582840145, 0.9999755830155168, -1.999999999998676 },
        DirectFormCoefficients { 0.0435864133578425, -1.9999967726511236, 0.9999967727524182, -1.9999999999824472 },
    };

    // The stereo analysis looks at 350 Hz .. 7 kHz: an 8th-order elliptic low-pass, then a
    // second-order high-pass.
    inline constexpr std::array<DirectFormCoefficients, LoudnessLeveller::bandLimitSections> detectorBandLimitSections {
        DirectFormCoefficients { 0.6175333741485428, -1.1679009035253878, 0.7919617007516061, -0.4570873155286799 },
        DirectFormCoefficients { 0.5383318562173061, -1.249935783075852, 0.6184679069593205, 0.21094050785630386 },
        DirectFormCoefficients { 0.7365189838690006, -1.3324886900423047, 0.4751548716197092, 1.6036847080335586 },
        DirectFormCoefficients { 0.006427130893824524, -1.1484325935061541, 0.935089871631814, -0.6810386871355085 },
        butterworthHighPass350Hz,
    };

    // Stereo analysis
    inline constexpr double detectorScale = 5.0;
    inline constexpr double envelopeFloor = 0.025;
    inline constexpr double envelopeRise = 0.0001;
    inline constexpr double envelopeAttack = 0.06;   // per sample: a time constant of about 0.34 ms
    inline constexpr double envelopeRelease = 0.001; // per sample: a time constant of about 21 ms
    inline constexpr double normalisedScale = 10.0;
    inline constexpr double sideWeightOffset = 0.095;
    inline constexpr double levelFloor = 1e-7;
    inline constexpr double peakScale = 5.0;
    inline constexpr double sideFollowerRise = 0.0001;
    inline constexpr double sideFollowerAttack = 0.009;    // per sample: a time constant of about 2.3 ms
    inline constexpr double sideFollowerHoldRatio = 0.89;
    inline constexpr double sideFollowerRelease = 4.17e-05; // per sample: a time constant of about 500 ms
    inline constexpr double spreadRatioLow = 0.1;
    inline constexpr double spreadRatioHigh = 1.0;
    inline constexpr double gateOffset = 0.1;
    inline constexpr double gateThreshold = 0.1;

    // ITU Compliance
    inline constexpr double ituLow = 0.055;
    inline constexpr double ituFloorScale = 0.735;
    inline constexpr double detectorGainLow = 1.0;
    inline constexpr double detectorGainHigh = 2.0;

    // Loudness detector
    inline constexpr OnePoleCoefficients smoother60Hz { 0.003911649911246544, 0.9921767001775068 };
    inline constexpr double lowContentShare = 0.13;
    inline constexpr double asymmetryFollowerRate = 0.0003; // per sample: a time constant of about 69 ms
    inline constexpr double asymmetryOffset = 0.01;
    inline constexpr double weightedScale = 5.59;
    inline constexpr double levelTrackerRate = 0.0001; // per sample: a time constant of about 210 ms
    inline constexpr double levelScale = 6.32456; // 20 x 0.316228
    inline constexpr double excessOffset = 5e-05;
    inline constexpr double fastSwingThreshold = 0.15;
    inline constexpr double fastSwingFactor = 0.5;

    // Slow level and hold
    inline constexpr double slowLevelRise = 0.1;
    inline constexpr double slowLevelTargetRise = 0.095;
    inline constexpr double slowLevelAttack = 5.208e-05; // per sample: a time constant of about 0.4 s
    inline constexpr double slowLevelHold = 0.0;
    inline constexpr double slowLevelRelease = 4.167e-06; // per sample: a time constant of about 5 s
    inline constexpr double ditherScale = 0.000316228;
    inline constexpr double holdFloor = 1.99526e-06;
    inline constexpr double holdRatio = 20.0; // 10 dB over the level tracker's scaled value

    // Gain trackers and their combination
    // Per sample, time constants of about 210 ms, 420 ms (the second and third) and 2.6 s; the 60
    // second Window slows them by its factor, to about 3.5 s, 6.9 s and (the fourth by half) 5.2 s.
    inline constexpr double windowSlowFactor = 0.06;
    inline constexpr double tracker1Rate = 0.0001;
    inline constexpr double tracker23Rate = 5e-05;
    inline constexpr double tracker4Rate = 8e-06;
    inline constexpr double tracker4WindowFloor = 0.5;
    inline constexpr double reductionScale = 0.52;
    inline constexpr double tracker1Weight = 0.944;
    inline constexpr double tracker1WindowWeight = 0.79;
    inline constexpr double tracker2Weight = 0.89;
    inline constexpr double tracker3WindowWeight = 0.944;

    inline constexpr double switchThreshold = 0.5;

    /** The gain trackers' rates and window weights for one window setting. */
    struct GainTrackers
    {
        LanePair rates1And2, rates3And4;
        double tracker1WindowWeight, tracker3WindowWeight;

        static GainTrackers of (bool windowOn) noexcept
        {
            // The window slows the trackers by its factor, the fourth no further than its floor.
            const auto o = windowOn ? windowSlowFactor : 1.0;
            return { LanePair::of (tracker1Rate * o, tracker23Rate * o),
                     LanePair::of (tracker23Rate * o, tracker4Rate * std::max (tracker4WindowFloor, o)),
                     windowOn ? loudnessLevellerDetail::tracker1WindowWeight : 1.0,
                     windowOn ? loudnessLevellerDetail::tracker3WindowWeight : 1.0 };
        }
    };
    inline const std::array<GainTrackers, 2> gainTrackers { GainTrackers::of (false), GainTrackers::of (true) }; // window off, on

    /** The side followers: rise at attack, hold while the input stays above 0.89 of the follower,
        fall slowly otherwise. */
    inline double sideFollow (double follower, double x) noexcept
    {
        if (x - follower > sideFollowerRise)
            return follower + sideFollowerAttack * (x - follower);
        if (x - sideFollowerHoldRatio * follower > sideFollowerRise)
            return follower;
        return follower + sideFollowerRelease * (0.0 - follower);
    }
} // namespace loudnessLevellerDetail

inline void LoudnessLeveller::run (ChainSignals& s, const StageContext& context) noexcept
{
    using namespace loudnessLevellerDetail;

    using L = LanePair;
    const auto& inputs = context.inputs;
    const auto windowOn = inputs.sixtySecondWindow > switchThreshold;
    const auto zero = laneConstant<L, zeroInLanes>;

    // Main path, both channels side by side; the drive and the trim smoothed side by side too.
    const auto driveAndTrim = driveAndTrimSmoothers.lowPass (L::of (s.rampedLufsDrive, levelTrimTarget), laneConstantsOf<LaneOnePoleSection::Coefficients, smoother0_05Hz, smoother0_2Hz>);
    const auto driveSmoothed = std::max (driveAndTrim.lane0(), driveFloor);
    const auto levelTrim = driveAndTrim.lane1();
    const auto target = s.levelTargetRatio * targetScale;
    const auto main = subSonicHighPass.process (lanesOf (s.levellerInput), laneConstant<LaneDirectFormCascade<subSonicSections>::Coefficients, subSonicHighPassSections>)
                    * laneConstant<L, driveBoost> * L::both (driveSmoothed);
    const auto detector = detectorBandLimit.process (main, laneConstant<LaneDirectFormChain<bandLimitSections>::Coefficients, detectorBandLimitSections>);

    // Stereo analysis
    {
        const auto scaled = abs (laneConstant<L, detectorScale> * detector);
        const auto x = std::max (std::max (scaled.lane0(), scaled.lane1()), envelopeFloor);
        auto& e = state.detectorEnvelope;
        e += x - e > envelopeRise ? envelopeAttack * (x - e) : envelopeRelease * (0.0 - e);
    }

    const auto normalised = laneConstant<L, normalisedScale> * detector / L::both (state.detectorEnvelope);
    s.levellerNormalisedPair = stereoOf (normalised);
    const auto nL = s.levellerNormalisedPair.left;
    const auto nR = s.levellerNormalisedPair.right;

    // The side, mid and peak levels and the ITU Compliance setting share one 500 Hz smoother, a lane each.
    const auto widthWeight = sideWeightOffset + context.feedback.levellerWidth.widthFollower;
    const auto peaks = abs (laneConstant<L, peakScale> * normalised);
    const auto levels = levelSmoothers500Hz.lowPass (
        LaneQuad::of (L::of (std::max (std::abs (widthWeight * (nL - nR)), levelFloor), std::max (std::abs (nL + nR), levelFloor)),
                      L::of (std::max (peaks.lane0(), peaks.lane1()), limitTo (inputs.ituCompliance, 0.0, 1.0))),
        laneConstant<QuadOnePoleSection::Coefficients, smoother500Hz>);
    const auto sideLevel = levels.first().lane0();
    const auto midLevel = levels.first().lane1();
    const auto peakLevel = levels.second().lane0();

    state.sideFollower = sideFollow (state.sideFollower, std::max (0.0, sideLevel));
    const auto ratio = limitTo (std::max (sideLevel / midLevel, state.sideFollower), spreadRatioLow, spreadRatioHigh);
    const auto gateOpen = std::max (0.0, peakLevel - gateOffset) > gateThreshold;

    const auto held = spreadSmoothers8And4Hz.lowPass (gateOpen ? L::both (ratio) : L::load (state.heldSpread.data()), laneConstantsOf<LaneOnePoleSection::Coefficients, smoother8Hz, smoother4Hz>);
    held.store (state.heldSpread.data());
    const auto heldSpread8Hz = held.lane0();
    const auto heldSpread4Hz = held.lane1();
    state.gatedSideFollower = sideFollow (state.gatedSideFollower,
                                          std::max (0.0, gateOpen ? ratio : state.gatedSideFollower));
    const auto stereoSpread = std::max (heldSpread8Hz,
                                        spreadSmoother10Hz.lowPass (std::max (heldSpread4Hz, state.gatedSideFollower),
                                                                    smoother10Hz));
    s.stereoSpread = stereoSpread;

    // ITU Compliance
    const auto itu = levels.second().lane1();
    if (! (itu == ituFactorMemo.itu))
        ituFactorMemo = { itu, 1.0 / std::sqrt (std::sqrt (std::sqrt (limitTo (itu, ituLow, 1.0)))) };
    const auto ituFactor = ituFactorMemo.factor;
    s.ituFactor = ituFactor;
    const auto spreadFloor = ituFloorScale * ituFactor;
    const auto spreadUsed = stereoSpread > 1.0 ? 1.0 : std::max (spreadFloor, stereoSpread);
    const auto detectorGain = limitTo (1.0 / spreadUsed, detectorGainLow, detectorGainHigh);

    // Loudness detector
    const auto gained = L::both (detectorGain) * main;
    const auto weighted = state.kWeighting.process (gained);
    const auto z = lanesOf (state.previousWeighted) - laneConstant<L, lowContentShare> * lowContent60Hz.lowPass (weighted, laneConstant<LaneOnePoleSection::Coefficients, smoother60Hz>);

    const auto v = state.presenceEqualiser.process (z);

    const auto positive = gatedFollower (L::load (state.positiveFollower.data()), max (zero, max (zero, v) - laneConstant<L, asymmetryOffset>),
                                         laneConstant<L, asymmetryFollowerRate>);
    const auto negative = gatedFollower (L::load (state.negativeFollower.data()), max (zero, max (zero, zero - v) - laneConstant<L, asymmetryOffset>),
                                         laneConstant<L, asymmetryFollowerRate>);
    positive.store (state.positiveFollower.data());
    negative.store (state.negativeFollower.data());
    const auto asymmetry = asymmetrySmoother.lowPass (positive - negative, laneConstant<LaneOnePoleSection::Coefficients, smoother3Hz>);
    const auto w = (abs (asymmetry) + laneConstant<L, oneInLanes>) * v * laneConstant<L, weightedScale>;

    const auto offsetW = w + laneConstant<L, excessOffset>;
    const auto r = offsetW * offsetW;
    const auto swing = excessHighPass50Hz.highPass (r, laneConstant<LaneOnePoleSection::Coefficients, highPass50Hz>);
    const auto rs = excessSmoother20Hz.lowPass (selectLess (laneConstant<L, fastSwingThreshold>, swing, r * laneConstant<L, fastSwingFactor>, r),
                                                laneConstant<LaneOnePoleSection::Coefficients, smoother20Hz>);
    const auto excess = max (zero, sqrt (rs) - laneConstant<L, oneInLanes>);
    const auto excessSum = excess.lane0() + excess.lane1();

    const auto wMagnitude = abs (w);
    state.levelTracker = gatedFollower (state.levelTracker, std::max (wMagnitude.lane0(), wMagnitude.lane1()), levelTrackerRate);
    const auto m = std::max (0.0, levelScale * state.levelTracker);
    const auto mSmoothed = levelSmoother2Hz.lowPass (m, smoother2Hz);

    {
        auto& sl = state.slowLevel;
        const auto rate = m - sl > slowLevelRise                     ? slowLevelAttack
                        : std::max (m, mSmoothed) - sl > slowLevelRise ? slowLevelHold
                                                                       : slowLevelRelease;
        const auto slowTarget = m - sl > slowLevelTargetRise ? m : 0.0;
        sl += rate * (ditherScale * context.noise.levellerDither.value + slowTarget - sl);
    }

    const auto hold = std::max (state.slowLevel, holdFloor) > holdRatio * state.levelTracker;

    // The four gain trackers follow the same excess at their own rates, two to a pair; the rates and
    // weights for the window setting are worked out once.
    const auto& g = gainTrackers[windowOn ? 1 : 0];
    auto& t = state.gainTracker;
    if (! hold)
    {
        const auto x = L::both (excessSum);
        gatedFollower (L::load (&t[0]), x, g.rates1And2).store (&t[0]);
        gatedFollower (L::load (&t[2]), x, g.rates3And4).store (&t[2]);
    }

    const auto k = reductionScale * std::max (std::max (tracker1Weight * t[0] * g.tracker1WindowWeight, tracker2Weight * t[1]),
                                              std::max (t[2] * g.tracker3WindowWeight, windowOn ? t[3] : 0.0));
    const auto reduction = std::max (0.0, k);
    s.levellerReduction = reduction;

    // The pair waits only for the division by 1 + reduction at the end of the detector's chain.
    const auto levelled = main * L::both (target * levelTrim * outputScale) / L::both (1.0 + reduction);
    s.levelledPair = stereoOf (levelled);

    state.previousWeighted = stereoOf (weighted); // only this stage reads it, in the next sample
}
} // namespace tessaline
