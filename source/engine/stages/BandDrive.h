#pragma once

#include <algorithm>
#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/CrossoverSections.h"
#include "engine/blocks/filters/DelayLine.h"
#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/dynamics/GainRamp.h"
#include "engine/blocks/dynamics/GatedFollower.h"
#include "engine/blocks/lanes/LaneConstants.h"
#include "engine/blocks/filters/LaneCrossoverSplits.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/dynamics/LookAheadClipper.h"
#include "engine/blocks/dynamics/LookAheadClipperPair.h"
#include "engine/blocks/utilities/ModelRate.h"
#include "engine/blocks/filters/OnePoleSection.h"
#include "engine/blocks/filters/SharedFilters.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
/** Drive and Lows on band 1, the look-ahead bass clipper (the first of the chain's two look-ahead
    clippers), the bass-overload follower measured on last sample's recombined pair, and P, the
    clipped band recombined with the level-control bands 226 samples late. Owns the band clipper's two
    noise sources. */
struct BandDrive
{
    static constexpr bool runsInQuads = false;

    static constexpr std::size_t clipInputDelay = 57;
    static constexpr std::size_t upperBandDelay = 226; // 57 + 130 + 39: the clipper's whole look-ahead
    // A new Drive or Highs setting glides there rather than stepping. Drive moves evenly in decibels
    // and slowly enough for the chain's gain control to follow: a jump of 25 dB in 20 ms left it
    // 17 dB too loud for a moment, in 500 ms about 3 dB.
    static constexpr int driveMove = 24000; // 500 ms
    static constexpr int highsMove = 960;   // 20 ms

    /** Everything initialise resets. */
    struct State
    {
        DelayLine<LanePair, clipInputDelay> clipInputLine;    // 0.8413 x lo, left in lane 0
        DelayLine<LanePair, upperBandDelay> upperBandLine;    // 0.5 (0.7 A + 0.425 X3 + 0.38 X4)
        StereoLookAheadClipperLines clipperLines;
        double clipLevelInput = 0.0;     // K: 2.492 from the second sample on
        StereoPair excessFeedback;       // D: the input of the next sample is divided by 1 + D
        double overloadPeak = 0.0;       // m
        double overloadFollower = 0.0;   // F
        double lowOverload = 0.0;        // y1
        double highOverload = 0.0;       // y2
        double bassOverload = 0.0;       // B
        LaneCrossoverPair<TransposedSectionLanes> overloadSplit; // 100 Hz, order 4: both bands of both channels
        DecibelRamp driveGain; // from the setting in force at the first sample after initialise
        GainRamp highsGain;    // ...
    };

    void initialise() noexcept;
    /** One sample, in the form of the chain it is compiled into. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, RandomSource& bandClipperDither, RandomSource& overloadDither) noexcept;

    /** `highsFactor` for the ramped Highs gain h and the codec input. */
    static double highsFactorFor (double rampedHighs, double codec) noexcept;

    State state;

    // Run on across initialise; pairs hold both channels, left in lane 0, and quads two such pairs.
    LaneOnePoleSection clipLevelLowPass;             // 40 Hz
    OnePoleSection clipLevelHighPass;                // 100 Hz
    DirectFormSection clipLevelSmoother;             // 150 Hz
    StereoLookAheadClipperFilters bandClipperFilters;
    QuadOnePoleSection excessSmoothers;              // 5 Hz, then 2 Hz
    OnePoleSection overloadSmoother2Hz;
    QuadOnePoleSection overloadHighPasses;           // 120 Hz for the swing, then 100 Hz before the split
    OnePoleSection overloadSmoother8Hz;
    QuadOnePoleSection bandSwingHighPasses;          // 50 Hz, on the bands below and above 100 Hz
};

namespace bandDriveDetail
{
    // Drive and highs.
    inline constexpr double densityOffset = 0.85;
    inline constexpr double densityDriveLowest = 1.0;
    inline constexpr double densityDriveHighest = 6.0;
    inline constexpr double densityDriveOffset = 1.2;
    inline constexpr double driveScale = 5.62341;
    inline constexpr double band1DriveScale = 0.562341;
    inline constexpr double lowsDriveLowest = 1.0;
    inline constexpr double lowsDriveHighest = 1.5;
    inline constexpr double lowsBandLowest = 0.0;
    inline constexpr double lowsBandHighest = 1.0;
    inline constexpr double codecThreshold = 0.5;
    inline constexpr double codecHighsKnee = 0.891251;
    inline constexpr double codecHighsLift = 1.12202;
    inline constexpr double codecHighsCeiling = 1.1225;
    inline constexpr double codecHighsCut = 0.891251;
    inline constexpr double codecHighsLowest = 0.0;
    inline constexpr double codecHighsHighest = 1.0;

    // Clip level: a 40 Hz low-pass, the shared 100 Hz high-pass and 150 Hz Butterworth low-pass.
    inline constexpr OnePoleCoefficients clipLevelLowPass40Hz { 0.00261116383261093, 0.994777672334778 };
    inline constexpr double clipLevelConstant = 2.492; // 2.8 x 0.89
    inline constexpr double clipLevelScale = 2.0;
    inline constexpr double clipLevelTrim = 0.89;
    inline constexpr double clipLowsLowest = 0.79;
    inline constexpr double clipLowsHighest = 1.2;
    inline constexpr double plainLows = 1.2; // used in place of lowsRamped when the band analysis is not used
    inline constexpr double reservedThreshold = 0.5;
    inline constexpr double tessalineBassThreshold = 0.15;
    inline constexpr double clipInputWeight = 0.8413;

    // Excess feedback of the clipper, through the shared 5 Hz smoother.
    inline constexpr double excessScale = 200.0;

    // Bass-overload measurement on last sample's recombined pair (with the shared 100 Hz and 50 Hz
    // high-passes and 8 Hz smoother).
    inline constexpr double overloadPeakRate = 0.0001; // per sample: a time constant of about 210 ms
    inline constexpr double overloadLevelScale = 6.32456; // 20 x 0.316228
    inline constexpr double overloadStep = 0.1;
    inline constexpr double overloadTargetStep = 0.095;
    inline constexpr double overloadAttack = 5.208e-05;  // per sample: a time constant of about 0.4 s
    inline constexpr double overloadRelease = 4.167e-06; // per sample: a time constant of about 5 s
    inline constexpr double overloadDitherScale = 0.000316228;
    inline constexpr OnePoleCoefficients overloadHighPass120HzCoefficients { 0.992207063708048, 0.984414127416097 };
    inline constexpr double swingGain = 45.0;
    inline constexpr double swingLowest = 0.24;
    inline constexpr double swingHighest = 1.0;
    inline constexpr double overloadSplitHz = 100.0;
    inline constexpr double overloadSplitOrder = 4.0;
    inline constexpr double lowBandWeight = 0.707;
    inline constexpr double bandExcessOffset = 0.1;
    inline constexpr double fastSwingThreshold = 0.15;
    inline constexpr double fastSwingHalf = 0.5;
    inline constexpr double holdFloor = 1.99526e-06;
    inline constexpr double holdRatio = 20.0;
    inline constexpr double lowOverloadRate = 1.25e-05; // per sample: a time constant of about 1.7 s
    inline constexpr double highOverloadRate = 6.5e-05; // per sample: a time constant of about 320 ms
    inline constexpr double lowOverloadReleaseGain = 10.0;
    inline constexpr double highOverloadReleaseGain = 5.0;
    inline constexpr double overloadRise = 0.0001;
    inline constexpr double swingFloor = 0.0001;
    inline constexpr double bassOverloadRate = 6e-05; // per sample: a time constant of about 350 ms

    // P.
    inline constexpr double clippedBandWeight = 0.7719;
    inline constexpr double upperBandA = 0.7;
    inline constexpr double upperBandX3 = 0.425;
    inline constexpr double upperBandX4 = 0.38;
    inline constexpr double upperBandScale = 0.5;
    inline constexpr double recombinationGain = 1.12202;
    inline constexpr double overloadReduction = 200.0;
    inline constexpr double gateToZeroThreshold = 0.5;
    inline constexpr double gateToZeroLift = 1.1885;
    inline constexpr double outputGain = 2.05;

    // The sections are linear, so a gain on their input is taken into their input coefficient
    // (their state then runs at the gain's scale): the swing's 45 on the 120 Hz high-pass, the
    // excess's 200 on both of its smoothers.
    constexpr OnePoleCoefficients withInputGain (OnePoleCoefficients c, double gain) noexcept { return { gain * c.b, c.p }; }
    inline constexpr auto overloadHighPass120HzWithSwingGain = withInputGain (overloadHighPass120HzCoefficients, swingGain);
    inline constexpr auto excessSmoother5HzWithScale = withInputGain (smoother5Hz, excessScale);
    inline constexpr auto excessSmoother2HzWithScale = withInputGain (smoother2Hz, excessScale);

    // The upper bands' weights with the scale of their sum taken in.
    inline constexpr double scaledUpperBandA = upperBandScale * upperBandA;
    inline constexpr double scaledUpperBandX3 = upperBandScale * upperBandX3;
    inline constexpr double scaledUpperBandX4 = upperBandScale * upperBandX4;

    /** BandDrive::highsFactorFor, inlined into the step. */
    inline double highsFactorOf (double rampedHighs, double codec) noexcept
    {
        if (codec <= codecThreshold)
            return rampedHighs;

        const auto hx = rampedHighs > codecHighsKnee ? rampedHighs : codecHighsLift * rampedHighs;
        return hx > codecHighsCeiling ? codecHighsCut * rampedHighs : limitTo (hx, codecHighsLowest, codecHighsHighest);
    }

    /** The 100 Hz point of the overload split, designed once at program start. */
    inline LaneCrossoverPoint<TransposedSectionLanes> overloadSplitPointOf (double frequency, double order) noexcept
    {
        CrossoverSections design;
        designCrossoverSections (frequency, order, modelRate, design);
        return LaneCrossoverPoint<TransposedSectionLanes>::of (design);
    }

    inline const auto overloadSplitPoint = overloadSplitPointOf (overloadSplitHz, overloadSplitOrder);

    /** The low and the high overload follower side by side (low in lane 0), unless held: each rises
        towards its excess S, or falls at a rate that the swing q slows. */
    inline LanePair overloadFollowersStep (LanePair y, LanePair excess, bool hold, double q) noexcept
    {
        if (hold)
            return y;

        using L = LanePair;
        const auto target = whereLess (laneConstant<L, overloadRise>, excess - y, excess);
        const auto step = laneConstantsOf<L, lowOverloadRate, highOverloadRate> * (target - y);
        const auto qq = LanePair::both (limitTo (q, swingFloor, swingHighest));
        const auto falling = y + max (qq * step, laneConstantsOf<L, lowOverloadReleaseGain, highOverloadReleaseGain> * step * (laneConstant<L, oneInLanes> - qq));
        return selectLess (laneConstant<L, overloadRise>, target - y, y + step, falling);
    }
} // namespace bandDriveDetail

inline void BandDrive::run (ChainSignals& s, const StageContext& context) noexcept
{
    using namespace bandDriveDetail;

    const auto& inputs = context.inputs;

    // 1. Drive and highs. The density drive's cube reaches 1.2 only above 1.0627, so below that the
    //    term is 0 without a test.
    const auto densityDrive = limitTo (s.densityControl + densityOffset, densityDriveLowest, densityDriveHighest);
    const auto densityTerm = std::max (0.0, densityDrive * densityDrive * densityDrive - densityDriveOffset);
    s.driveSum = driveScale * state.driveGain.next (inputs.driveGain, driveMove) * s.startupRamp + densityTerm;
    const auto band1Drive = std::max (0.0, band1DriveScale * s.driveSum * limitTo (s.lowsRamped, lowsDriveLowest, lowsDriveHighest));
    s.highsFactor = highsFactorOf (s.startupRamp * state.highsGain.next (inputs.highsGain, highsMove), inputs.codec);

    // 2. The driven low band, both channels side by side.
    using L = LanePair;
    const auto zero = laneConstant<L, zeroInLanes>;
    const auto one = laneConstant<L, oneInLanes>;
    const auto bandGain1 = max (zero, one - lanesOf (s.gainReduction[0]));
    s.bandGain1 = stereoOf (bandGain1);
    const auto drivenQ1 = lanesOf (s.q[0]) * bandGain1 * L::both (band1Drive);
    s.drivenQ1 = stereoOf (drivenQ1);
    const auto lowsBand = limitTo (s.lowsRamped, lowsBandLowest, lowsBandHighest);
    const auto lo = drivenQ1 * L::both (lowsBand);

    // 3. Clip level: at least 2.492, raised under Tessaline Bass by fast low-band peaks.
    const auto lowPassed = abs (clipLevelLowPass.lowPass (lo, laneConstant<LaneOnePoleSection::Coefficients, clipLevelLowPass40Hz>));
    const auto peak = std::max (lowPassed.lane0(), lowPassed.lane1());
    const auto fastPeak = clipLevelHighPass.highPass (peak, highPass100Hz);
    const auto lows = inputs.reservedInput > reservedThreshold ? s.lowsRamped : plainLows;
    const auto raised = inputs.tessalineBass > tessalineBassThreshold
                          ? std::min (clipLevelScale * state.clipLevelInput * limitTo (1.0 / lows, clipLowsLowest, clipLowsHighest) * clipLevelTrim, fastPeak)
                          : 0.0;
    const auto clipLevel = clipLevelSmoother.process (std::max (raised, clipLevelConstant), butterworthLowPass150Hz);

    // 4.-6. The two-stage clipper on the band delayed by 57 samples and divided by 1 + D.
    const auto clipInput = state.clipInputLine.oldest();
    state.clipInputLine.push (laneConstant<L, clipInputWeight> * lo);

    const auto clipped = runStereoLookAheadClipperWithExcesses (state.clipperLines, bandClipperFilters, clipInput / (one + lanesOf (state.excessFeedback)),
                                                                clipLevel, context.noise.bandClipperDither.value,
                                                                laneConstant<StereoLookAheadClipperDesign, lookAheadClipperDesign>);
    // D for the next sample: the larger of two smoothings of 200 x max (|L1|, |L2|).
    const auto excess = max (abs (clipped.stageTwoExcess), abs (clipped.stageOneExcess));
    const auto smoothedExcess = excessSmoothers.lowPass (LaneQuad::of (excess, excess), laneConstantsSideBySide<QuadOnePoleSection::Coefficients, excessSmoother5HzWithScale, excessSmoother2HzWithScale>);
    state.excessFeedback = stereoOf (max (smoothedExcess.first(), smoothedExcess.second()));

    // 7. Bass overload, measured on last sample's recombined pair.
    const auto recombined = lanesOf (context.feedback.lowBandCompressors.scaledRecombinedPair);

    const auto recombinedMagnitude = abs (recombined);
    state.overloadPeak = gatedFollower (state.overloadPeak, std::max (recombinedMagnitude.lane0(), recombinedMagnitude.lane1()), overloadPeakRate);

    const auto level = std::max (0.0, overloadLevelScale * state.overloadPeak);
    const auto smoothedLevel = overloadSmoother2Hz.lowPass (level, smoother2Hz);
    auto& follower = state.overloadFollower;
    const auto followerRate = level - follower > overloadStep ? overloadAttack
                            : std::max (level, smoothedLevel) - follower > overloadStep ? 0.0
                                                                                       : overloadRelease;
    const auto followerTarget = (level - follower > overloadTargetStep ? level : 0.0)
                              + overloadDitherScale * context.noise.overloadDither.value;
    follower += followerRate * (followerTarget - follower);

    // The 120 Hz high-pass for the swing q beside the 100 Hz one for the overload split.
    const auto highPassed = overloadHighPasses.highPass (LaneQuad::of (recombined, recombined), laneConstantsSideBySide<QuadOnePoleSection::Coefficients, overloadHighPass120HzWithSwingGain, highPass100Hz>);
    const auto swings = abs (highPassed.first());
    const auto swing = overloadSmoother8Hz.lowPass (limitTo (std::max (swings.lane0(), swings.lane1()), swingLowest, swingHighest), smoother8Hz);

    // Each channel's band excess over 0.1 (the low band weighted), the band halved while its level
    // swings fast; per band the two channels' excesses added. Both bands of both channels at once:
    // low left, low right, high left, high right.
    const auto magnitudes = abs (state.overloadSplit.process (highPassed.second(), overloadSplitPoint)
                               * laneConstantsOf<LaneQuad, lowBandWeight, lowBandWeight, oneInLanes, oneInLanes>);
    const auto fast = bandSwingHighPasses.highPass (magnitudes, laneConstant<QuadOnePoleSection::Coefficients, highPass50Hz>);
    const auto excesses = max (laneConstant<LaneQuad, zeroInLanes>, selectLess (laneConstant<LaneQuad, fastSwingThreshold>, fast, laneConstant<LaneQuad, fastSwingHalf> * magnitudes, magnitudes)
                                                 - laneConstant<LaneQuad, bandExcessOffset>);
    const auto lowExcesses = excesses.first(), highExcesses = excesses.second();
    const auto bandExcesses = L::of (lowExcesses.lane0(), highExcesses.lane0()) + L::of (lowExcesses.lane1(), highExcesses.lane1());

    const auto hold = std::max (holdFloor, follower) > holdRatio * state.overloadPeak;
    const auto overloads = overloadFollowersStep (L::of (state.lowOverload, state.highOverload), bandExcesses, hold, swing);
    state.lowOverload = overloads.lane0();
    state.highOverload = overloads.lane1();

    const auto overload = std::max (state.lowOverload, state.highOverload);
    auto& bassOverload = state.bassOverload;
    bassOverload += bassOverloadRate * ((overload - bassOverload > overloadRise ? overload : 0.0) - bassOverload);

    // 8. P: the clipped band with the level-control bands of 226 samples before.
    const auto& bandsBack = context.feedback.levelControlBands;
    state.upperBandLine.push (laneConstant<L, scaledUpperBandA> * lanesOf (bandsBack.a) + laneConstant<L, scaledUpperBandX3> * lanesOf (bandsBack.x3)
                              + laneConstant<L, scaledUpperBandX4> * lanesOf (bandsBack.x4));
    const auto upper = state.upperBandLine.oldest();

    // The recombination's gains and the overload's reduction in one factor.
    const auto gateLift = inputs.gateToZero > gateToZeroThreshold ? gateToZeroLift : 1.0;
    const auto overloadDivisor = 1.0 + overloadReduction * bassOverload;
    const auto outputFactor = recombinationGain * outputGain * gateLift / overloadDivisor;
    s.p = stereoOf ((laneConstant<L, clippedBandWeight> * clipped.output + upper) * L::both (outputFactor));
}

inline void BandDrive::endOfSample (const ChainSignals& s, const StageContext& context, RandomSource& bandClipperDither, RandomSource& overloadDither) noexcept
{
    state.clipLevelInput = bandDriveDetail::clipLevelConstant;

    bandClipperDither.draw();
    overloadDither.draw();
}
} // namespace tessaline
