/*
 * Runs one band's level control in two halves per sample. gainStep reads the trackers in state,
 * turns them into a smoothed gain reduction and an activity value per channel, and stores its
 * intermediate values in gainStepResults. detectorUpdate then reads those results with the band's
 * inputs, analyses the signal and moves the trackers. Its hand-over copies the gain step's results
 * into state, so gainStep must run first within a sample, and the next sample's gainStep sees the
 * moved trackers.
 */
#include "engine/blocks/dynamics/BandLevelControl.h"

#include "engine/blocks/dynamics/BandLevelControlConstants.h"

#include "engine/blocks/utilities/CheckedMath.h"

#include <algorithm>
#include <cmath>

namespace tessaline
{
namespace
{
    using namespace levelControl;

    double moveTowardsZero (double s, double rate) noexcept { return settleTowardsZero (s, rate); }
} // namespace

BandLevelControl::GainStepOutput BandLevelControl::gainStep (double rate, double gateToZero, double bandGate,
                                                             double density) noexcept
{
    auto& st = state;
    auto& results = gainStepResults;
    GainStepOutput out;

    for (std::size_t c = 0; c < 2; ++c)
    {
        const auto hold = st.holdTracker[c];
        // k is the larger of the boost tracker's lead over the hold and holdShare of the hold:
        // boost 1.0 and hold 0.4 give max (0.6, 0.283) = 0.6; boost 0.3 gives 0.283.
        const auto k = std::max (std::max (st.boostTracker[c] - hold, 0.0), holdShare * hold);
        const auto inc = k * rate;
        const auto lv = st.excessTracker[c] + inc;
        const auto t = std::max (lv, 0.0);

        auto floor = st.floorTracker[c];
        // The floor climbs towards t only when t stands more than floorMargin above it; otherwise
        // it falls towards zero.
        if (riseAbove (t, floor) > floorMargin)
            floor = moveTowards (floor, t, floorRise);
        else
            floor = moveTowardsZero (floor, riseAbove (lv, floor) > floorFallSwitch ? floorSlowFall : floorFall);

        // lv2 stays within -1 dB of the floor: floor 1.0 and lv 0.5 give 0.891.
        const auto lv2 = std::max (lv, floorShare * floor);
        // Peak hold: lv2 passes only when it rises more than reductionRise above the last smoothed
        // value, which still carries reductionOffset; otherwise 1e-5 of it goes on and the 2 Hz
        // smoother decays. With memory 0.5, lv2 0.8 gives 0.8 and lv2 0.4 gives 4e-6.
        const auto s = riseAbove (lv2, st.reductionMemory[c]) > reductionRise ? lv2 : reductionDecay * lv2;
        const auto sm = reductionSmoother[c].lowPass (s + reductionOffset, smoother2Hz);
        // The offset added before smoothing is taken off again, so red is at least lv2 and at
        // least 0.68 of the smoothed level: sm 1.1 and lv2 0.5 give 0.68.
        const auto red = std::max (lv2, reductionShare * std::max (sm - reductionOffset, reductionFloor));

        out.gainReduction[c] = gainReductionSmoother[c].lowPass (red, smoother250Hz);

        results.increment[c] = inc;
        results.reduction[c] = red;
        results.smoothedReduction[c] = sm;
        results.floor[c] = floor;
        // flagThreshold comes from the previous sample's detector update.
        results.holdAboveThreshold[c] = std::max (st.flagThreshold[c], flagThresholdFloor) < hold;
    }

    // With the gate open the target is 1; otherwise density 0.5 gives 1.1889 × 0.5 = 0.594,
    // density 0 is limited to 1, and density 1.2 is raised to 0.33548.
    auto target = bandGate > switchOn
                      ? openGateTarget
                      : limitTo (densityGateScale * limitTo (openGateTarget - density, 0.0, densityGateMaximum),
                                 gateTargetMinimum, gateTargetMaximum);
    // Only a rise of more than gateRise over the last follower value counts, so the 0.08 Hz
    // follower climbs on rises and otherwise decays towards 0.
    if (! (riseAbove (target, st.gateFollowerMemory) > gateRise))
        target = 0.0;

    const auto gf = gateFollowerSmoother.lowPass (target, smoother008Hz);
    results.gateFollower = gf;

    const auto gateGain = gateToZero > switchOn ? fixedGateGain : limitTo (gf - gateGainOffset, gateGainMinimum, gateGainMaximum);
    for (std::size_t c = 0; c < 2; ++c)
        out.activity[c] = st.holdTracker[c] * gateGain;

    return out;
}

void BandLevelControl::detectorUpdate (const DetectorInputs& in) noexcept
{
    auto& st = state;
    const auto& gain = gainStepResults;

    // Ratio of the band to its level reference, its half-wave followers and the all-pass peak.
    ChannelValues ratio {}, allPassPeak {};
    for (std::size_t c = 0; c < 2; ++c)
    {
        const auto h = bandHighPass[c].highPass (in.band[c], highPass5Hz);
        // The 5 Hz high-pass removes any offset. ratioScale is about 0.4248, so h 0.5 with lw 1
        // and Y 0.5 gives 0.212 / 0.75 = 0.283.
        ratio[c] = (h * ratioScale)
                   / std::max (std::max (referenceScale * in.levelWeight * in.levelReference[c], 0.0), referenceFloor);

        const auto pos = std::max (ratio[c], 0.0);
        const auto neg = std::abs (std::min (ratio[c], 0.0));
        const auto follow = [] (double follower, double half)
        {
            const auto g = std::max (half - halfWaveOffset, 0.0);
            // The goal is the half-wave less 0.01 while that stands more than followerRise above
            // the follower, and followerRest otherwise, so an idle follower rests at 1e-5.
            const auto goal = riseAbove (g, follower) > followerRise ? std::max (g, followerRest) : followerRest;
            return moveTowards (follower, goal, followerRate);
        };
        st.posFollower[c] = follow (st.posFollower[c], pos);
        st.negFollower[c] = follow (st.negFollower[c], neg);

        const auto d3 = followerDifference[c].lowPass (st.posFollower[c] - st.negFollower[c], smoother3Hz);
        // The smoothed gap between the two followers widens the ratio: d3 0.2 scales it by 1.2.
        const auto m = (std::abs (d3) + 1.0) * ratio[c];

        auto x = m;
        double peak = peakOvershoot * std::abs (m);
        // Three first-order all-pass stages in series; the peak is the largest magnitude among the
        // stage outputs and 1.015 |m|.
        for (auto& s : allPassStates[c])
        {
            const auto u = x - allPassCoefficient * s;
            const auto y = allPassCoefficient * u + s;
            s = u;
            peak = std::max (peak, std::abs (y));
            x = y;
        }
        allPassPeak[c] = peak;
    }

    const auto overdrive = limitTo (densityOverdriveScale * in.density, overdriveMinimum, overdriveMaximum);
    const auto inverse = 1.0 / overdrive;

    const auto sum = allPassPeak[0] + allPassPeak[1];
    const auto cross = crossScale * (allPassPeak[0] - allPassPeak[1]);
    // Peaks 1.0 and 0.5 give 1.5 ± 0.675, that is 6.75 dB and 0 dB, because a level below unity
    // counts as 0 dB; the excesses are 6.65 and 0.1.
    const ChannelValues db { decibelsPerDecade * std::log10 (std::max (sum + cross, unityLevel)),
                             decibelsPerDecade * std::log10 (std::max (sum - cross, unityLevel)) };
    const ChannelValues excess { std::max (db[0] - excessOffset, excessFloor), std::max (db[1] - excessOffset, excessFloor) };

    const auto weight = limitTo (in.bandWeight, weightMinimum, weightMaximum);
    const auto densityScale = limitTo (densityOverdriveScale * in.density, densityScaleMinimum, densityScaleMaximum);

    // Cross-band reference and excess rate, per channel.
    ChannelValues crossRef {}, excessRate {}, weightedExcess {};
    for (std::size_t c = 0; c < 2; ++c)
    {
        // The reference passes only on a rise over the last smoothed value and otherwise nearly
        // vanishes, so the 0.5 Hz smoother holds its peaks.
        const auto z = riseAbove (in.crossBandReference[c], st.crossRefMemory[c]) > crossRefRise
                           ? in.crossBandReference[c]
                           : crossRefDecay * in.crossBandReference[c];
        crossRef[c] = crossRefSmoother[c].lowPass (z, smoother05Hz);

        const auto x = db[c] * densityScale - excessLevelOffset;
        weightedExcess[c] = std::max (x, excessSwitchFloor);
        const auto sw = weightedExcess[c] > excessSwitchLevel ? excessSwitchOn : excessSwitchOff;
        const auto inc = gain.increment[c];
        // Here 6.75 dB at density scale 1 gives 5.75, so sw is 10; with weight 1 and inc 0.2, q =
        // 10 - 0.15 = 9.85.
        const auto q = std::max (std::max (sw * weight, inc) - incrementShare * inc, excessRateFloor);
        excessRate[c] = excessRateSmoother[c].lowPass (q, smoother500Hz);
    }

    // Peak detector.
    const auto p = std::max (allPassPeak[0], allPassPeak[1]);
    // Each stage passes its input only on a rise over its memory and otherwise scales it almost to
    // zero, so the smoothers hold peaks and decay.
    const auto p1 = riseAbove (p, st.peakMemory) > peakRise ? p : peakDecay * p;
    const auto p2 = riseAbove (p1, st.peakFastMemory) > peakFastRise ? p1 : peakFastDecay * p1;
    const auto pf = peakFastSmoother.lowPass (p2, smoother3Hz);
    const auto p3 = riseAbove (pf, st.peakSlowMemory) > peakSlowRise ? pf : peakSlowDecay * pf;
    const auto ps = peakSlowSmoother.lowPass (p3, smoother1Hz);
    const auto peak = std::max (pf, ps);
    const auto peakScaled = peak * inverse;

    // Rates and switches.
    const auto gateToZero = in.gateToZero > switchOn;
    const auto hanging = st.hangCounter > hangSwitch;
    const auto attack = in.bandRate * attackScale;
    const auto modRate = in.gateModulation > switchOn ? modulatedRate : unmodulatedRate;
    const auto excessAverage = averageShare * (excess[0] + excess[1]);
    const auto excessSwitch = excessAverage > excessSwitchLevel ? excessSwitchOn : excessSwitchOff;
    // driveScale is the previous sample's 1 or 50, or 0 after a reset, which makes br2 0.
    const auto br2 = in.bandHoldRate * st.driveScale * holdRateScale;
    const auto br3 = hanging ? hangingHoldRate : br2;
    FloorGains floorGains;
    // A floorDb of -6 gives below ≈ 0.4955 and above ≈ 0.5070.
    floorGains.setFor (in.floorDb);
    const auto belowFloor = in.ownGain < floorGains.below;
    const auto tiny = belowFloor ? tinyRate : 0.0;
    const auto hangAdd = in.ownGain > floorGains.above && hanging && ! gateToZero ? hangLift : 0.0;
    const auto boostRate0 = limitTo (doubleRate * in.holdCountRate, 0.0, boostRateMaximum);

    // Trackers.
    for (std::size_t c = 0; c < 2; ++c)
    {
        if (excessRate[c] - st.excessTracker[c] > excessMargin)
            st.excessTracker[c] = moveTowards (st.excessTracker[c], excessRate[c], attack);
        else
            st.excessTracker[c] = moveTowardsZero (st.excessTracker[c], excessFall);

        const auto flag = in.holdValue != 0.0 && gain.holdAboveThreshold[c];
        auto u = gateToZero ? (flag ? 1.0 : 0.0) : 1.0;
        if (st.aboveFlag[c])
            u = 0.0;
        const auto r0 = u > switchOn ? modRate : 0.0;
        auto aa = gateToZero ? in.holdCountRate : (flag ? doubleRate * in.holdCountRate : 0.0);
        aa = holdRateShare * aa;
        // This runs after the share is applied, so tiny is not scaled by it. Without gate-to-zero,
        // with flag set and hr 0.1, aa is 0.2 × 0.025 = 0.005.
        if (! gateToZero && hanging)
            aa = tiny;
        const auto holdRate = r0 * limitTo (aa, 0.0, holdRateMaximum);

        const auto h = st.holdTracker[c];
        const auto cw = std::max (excessSwitch - h, holdGapFloor);
        const auto ac = cw > holdGapSwitch || gateToZero ? br2 : br3;
        const auto fastRate = limitTo (ac, 0.0, fastRateMaximum);
        const auto v = std::max (reductionCarry * st.lastReduction[c] + excessSwitch + hangAdd, 0.0);
        if (riseAbove (v, h) > holdMargin)
            st.holdTracker[c] = moveTowards (h, v, fastRate);
        else
            st.holdTracker[c] = moveTowardsZero (h, holdRate);

        // This reads the hold tracker already moved this sample.
        const auto t = std::max (reductionCarry * st.lastReduction[c] + excessSwitch - holdShareOfBoost * st.holdTracker[c], 0.0);
        if (riseAbove (t, st.boostTracker[c]) > boostMargin)
            st.boostTracker[c] = moveTowards (st.boostTracker[c], t, limitTo (ac, 0.0, boostRiseMaximum));
        else
            st.boostTracker[c] = moveTowardsZero (st.boostTracker[c], boostRate0);
    }

    // Hand-over to the next sample.
    for (std::size_t c = 0; c < 2; ++c)
    {
        st.floorTracker[c] = gain.floor[c];
        st.reductionMemory[c] = gain.smoothedReduction[c];
        st.lastReduction[c] = gain.reduction[c];
        st.crossRefMemory[c] = crossRef[c];
        st.flagThreshold[c] = (gateToZero ? in.crossBandReference[c] : crossRef[c]) - thresholdOffset;
        // A set flag makes u 0 next sample, so the hold tracker does not fall.
        st.aboveFlag[c] = peakScaled > in.levelWeight * in.levelReference[c];
    }
    st.gateFollowerMemory = gain.gateFollower;
    st.peakMemory = peak;
    st.peakFastMemory = pf;
    st.peakSlowMemory = ps;
    st.reductionInput = in.ownGain;
    st.driveScale = weightedExcess[0] > driveScaleSwitch || weightedExcess[1] > driveScaleSwitch ? driveScaleHigh : driveScaleLow;

    const auto w = std::max (in.bandGate > switchOn ? openHangTarget : closedHangTarget, hangTargetFloor);
    // With the gate closed, w is 1 and the counter climbs at hangRise, passing hangSwitch after
    // about 99,800 samples. Once within 0.1 of w it falls by a fifth, so it stays below 0.9. With
    // the gate open it only falls.
    st.hangCounter = riseAbove (w, st.hangCounter) > hangRiseMargin ? moveTowards (st.hangCounter, w, hangRise)
                                                                   : moveTowardsZero (st.hangCounter, hangFall);
}
} // namespace tessaline
