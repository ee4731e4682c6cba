/*
 * The level-control bank's per-sample arithmetic runs as a template over a four-lane type, one
 * band per lane, with the two channels handled in unrolled loops. Every constant is spread into
 * four lanes once, in the global `lanes`, and each step reads it from there. gainStep runs first
 * for a sample: it reads the trackers, writes the gain reduction and activity, and leaves the
 * increment, reduction and hold flags in bank.gainStepResults. detectorUpdate must follow for the
 * same sample, because it reads those results and then updates the trackers, flags, thresholds and
 * counters that the next gainStep reads.
 */
#pragma once

// The level-control bank's per-sample arithmetic, written once over the four-lane type of the chain's
// form and compiled into the chain, which includes it through LevelControlBank.h.

#include "engine/blocks/dynamics/BandLevelControlConstants.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/utilities/FastMath.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/dynamics/LevelControlBank.h"

#include <cfloat>

namespace tessaline
{
namespace levelControlLanes
{
    using namespace levelControl;

    using BandValues = LevelControlBank::BandValues;

    /** A one-pole section's coefficients in every lane. */
    struct CoefficientLanes
    {
        // The two coefficients of a one-pole section, applied in lowPass and highPass as w = b * x
        // + p * w1.
        BandValues b, p;
    };

    /** The constants the lanes work with, each in every lane: set at program start and read from
        memory by the steps, as an operand of the operation that takes it, rather than spread into a
        register of its own first. */
    struct ConstantLanes
    {
        // Each field holds the levelControl constant of the same name in all four lanes, so a step
        // can load it as one four-lane operand.
        BandValues halfWaveOffset, followerRest, followerRate, holdShare, floorSlowFall, floorFall, floorRise,
                   floorShare, reductionDecay, reductionOffset, reductionShare, reductionFloor, switchOn,
                   openGateTarget, fixedGateGain, gateGainOffset, gateGainMinimum, gateGainMaximum, referenceScale,
                   ratioScale, referenceFloor, peakOvershoot, allPassCoefficient,
                   crossScale, excessSwitchOn, excessSwitchOff, unityLevel, decibelsPerDecade, excessLevelOffset,
                   excessSwitchFloor, excessSwitchLevel, driveScaleSwitch, peakDecay, peakFastDecay, peakSlowDecay,
                   hangSwitch, attackScale, holdRateScale, hangingHoldRate, tinyRate, hangLift, weightMinimum,
                   weightMaximum, incrementShare, excessRateFloor, excessMargin, excessFall, holdRateShare,
                   holdRateMaximum, holdGapFloor, holdGapSwitch, reductionCarry, fastRateMaximum, holdShareOfBoost,
                   boostRiseMaximum, driveScaleHigh, driveScaleLow, openHangTarget, closedHangTarget, hangTargetFloor,
                   hangRise, hangFall, boostMargin, floorFallSwitch, floorMargin, followerRise, gateRise,
                   hangRiseMargin, holdMargin, peakFastRise, peakRise, peakSlowRise, reductionRise;
        // The one-pole sections, each coefficient copied into all four lanes.
        CoefficientLanes highPass5Hz, smoother008Hz, smoother1Hz, smoother250Hz, smoother2Hz, smoother3Hz, smoother500Hz;

        // Runs once, when `lanes` is initialised; every field is set from the scalar constant of
        // the same name.
        ConstantLanes() noexcept
        {
            // Builds a BandValues with x in each of its four entries.
            const auto every = [] (double x) { return BandValues { x, x, x, x }; };
            // Spreads both coefficients of a scalar section into lanes.
            const auto sectionOf = [every] (const OnePoleCoefficients& c) { return CoefficientLanes { every (c.b), every (c.p) }; };
            halfWaveOffset = every (levelControl::halfWaveOffset);
            followerRest = every (levelControl::followerRest);
            followerRate = every (levelControl::followerRate);
            holdShare = every (levelControl::holdShare);
            floorSlowFall = every (levelControl::floorSlowFall);
            floorFall = every (levelControl::floorFall);
            floorRise = every (levelControl::floorRise);
            floorShare = every (levelControl::floorShare);
            reductionDecay = every (levelControl::reductionDecay);
            reductionOffset = every (levelControl::reductionOffset);
            reductionShare = every (levelControl::reductionShare);
            reductionFloor = every (levelControl::reductionFloor);
            switchOn = every (levelControl::switchOn);
            openGateTarget = every (levelControl::openGateTarget);
            fixedGateGain = every (levelControl::fixedGateGain);
            gateGainOffset = every (levelControl::gateGainOffset);
            gateGainMinimum = every (levelControl::gateGainMinimum);
            gateGainMaximum = every (levelControl::gateGainMaximum);
            referenceScale = every (levelControl::referenceScale);
            ratioScale = every (levelControl::ratioScale);
            referenceFloor = every (levelControl::referenceFloor);
            peakOvershoot = every (levelControl::peakOvershoot);
            allPassCoefficient = every (levelControl::allPassCoefficient);
            crossScale = every (levelControl::crossScale);
            excessSwitchOn = every (levelControl::excessSwitchOn);
            excessSwitchOff = every (levelControl::excessSwitchOff);
            unityLevel = every (levelControl::unityLevel);
            decibelsPerDecade = every (levelControl::decibelsPerDecade);
            excessLevelOffset = every (levelControl::excessLevelOffset);
            excessSwitchFloor = every (levelControl::excessSwitchFloor);
            excessSwitchLevel = every (levelControl::excessSwitchLevel);
            driveScaleSwitch = every (levelControl::driveScaleSwitch);
            peakDecay = every (levelControl::peakDecay);
            peakFastDecay = every (levelControl::peakFastDecay);
            peakSlowDecay = every (levelControl::peakSlowDecay);
            hangSwitch = every (levelControl::hangSwitch);
            attackScale = every (levelControl::attackScale);
            holdRateScale = every (levelControl::holdRateScale);
            hangingHoldRate = every (levelControl::hangingHoldRate);
            tinyRate = every (levelControl::tinyRate);
            hangLift = every (levelControl::hangLift);
            weightMinimum = every (levelControl::weightMinimum);
            weightMaximum = every (levelControl::weightMaximum);
            incrementShare = every (levelControl::incrementShare);
            excessRateFloor = every (levelControl::excessRateFloor);
            excessMargin = every (levelControl::excessMargin);
            excessFall = every (levelControl::excessFall);
            holdRateShare = every (levelControl::holdRateShare);
            holdRateMaximum = every (levelControl::holdRateMaximum);
            holdGapFloor = every (levelControl::holdGapFloor);
            holdGapSwitch = every (levelControl::holdGapSwitch);
            reductionCarry = every (levelControl::reductionCarry);
            fastRateMaximum = every (levelControl::fastRateMaximum);
            holdShareOfBoost = every (levelControl::holdShareOfBoost);
            boostRiseMaximum = every (levelControl::boostRiseMaximum);
            driveScaleHigh = every (levelControl::driveScaleHigh);
            driveScaleLow = every (levelControl::driveScaleLow);
            openHangTarget = every (levelControl::openHangTarget);
            closedHangTarget = every (levelControl::closedHangTarget);
            hangTargetFloor = every (levelControl::hangTargetFloor);
            hangRise = every (levelControl::hangRise);
            hangFall = every (levelControl::hangFall);
            boostMargin = every (levelControl::boostMargin);
            floorFallSwitch = every (levelControl::floorFallSwitch);
            floorMargin = every (levelControl::floorMargin);
            followerRise = every (levelControl::followerRise);
            gateRise = every (levelControl::gateRise);
            hangRiseMargin = every (levelControl::hangRiseMargin);
            holdMargin = every (levelControl::holdMargin);
            peakFastRise = every (levelControl::peakFastRise);
            peakRise = every (levelControl::peakRise);
            peakSlowRise = every (levelControl::peakSlowRise);
            reductionRise = every (levelControl::reductionRise);
            highPass5Hz = sectionOf (levelControl::highPass5Hz);
            smoother008Hz = sectionOf (levelControl::smoother008Hz);
            // The 1, 2, 3 and 500 Hz smoothers are taken from the tessaline namespace, not from
            // levelControl, and are named with that namespace explicitly.
            smoother1Hz = sectionOf (tessaline::smoother1Hz);
            smoother250Hz = sectionOf (levelControl::smoother250Hz);
            smoother2Hz = sectionOf (tessaline::smoother2Hz);
            smoother3Hz = sectionOf (tessaline::smoother3Hz);
            smoother500Hz = sectionOf (tessaline::smoother500Hz);
        }
    };
    // As an inline variable there is one instance for the whole program, built at static
    // initialisation.
    inline const ConstantLanes lanes;

// The loops over the two channels are unrolled: kept as loops, the compiler moves the lanes each
// channel works on through memory and general registers between the passes.

/** The bank's arithmetic, written once for any four-lane type. Everything is inlined into the chain,
    so that it is compiled in the chain's form. */
template <typename Quad>
struct LevelControlLanes
{
    using Mask = typename Quad::Mask;
    using BandValues = LevelControlBank::BandValues;

    // Loads the four band entries as one four-lane value; put stores one back and all broadcasts a
    // scalar.
    TESSALINE_LANES_INLINE static Quad at (const BandValues& values) noexcept { return Quad::load (values.data()); }
    TESSALINE_LANES_INLINE static void put (BandValues& values, const Quad& x) noexcept { x.store (values.data()); }
    TESSALINE_LANES_INLINE static Quad all (double x) noexcept { return Quad::all (x); }

    // Moves s a share `rate` of the way to goal: with s = 0.2, goal = 1 and rate = 0.25, the
    // result is 0.2 + 0.8 * 0.25 = 0.4.
    TESSALINE_LANES_INLINE static Quad moveTowards (const Quad& s, const Quad& goal, const Quad& rate) noexcept { return s + (goal - s) * rate; }
    /** riseAbove (value, reference) > margin for a margin of 0 or more, where comparing the
        difference itself gives the same answer. */
    TESSALINE_LANES_INLINE static Mask risesAbove (const Quad& value, const Quad& reference, const BandValues& margin) noexcept
    {
        // The comparison is strict, so a difference exactly equal to the margin does not count as
        // rising.
        return value - reference > at (margin);
    }

    /** settleTowardsZero in each lane. */
    TESSALINE_LANES_INLINE static Quad decay (const Quad& value, const Quad& rate) noexcept
    {
        // Moves the value a share `rate` of the way towards 0.
        const auto moved = value + (all (0.0) - value) * rate;
        // Results whose magnitude falls below DBL_MIN, that is subnormal results, are flushed to 0
        // so the trackers do not linger in the subnormal range.
        return select (abs (moved) < all (DBL_MIN), all (0.0), moved);
    }
    // Values above hi give hi; otherwise the result is max (lo, x), so x is never below lo.
    TESSALINE_LANES_INLINE static Quad limitTo (const Quad& x, const Quad& lo, const Quad& hi) noexcept { return select (x > hi, hi, max (lo, x)); }
    // Turns a mask into the 0.0 / 1.0 flag encoding used in the bank's state.
    TESSALINE_LANES_INLINE static Quad oneWhere (const Mask& mask) noexcept { return select (mask, all (1.0), all (0.0)); }

    // A one-pole section: w1 holds the previous w, the new w is b * x + p * w1, and the output is
    // the sum of the new and the previous w.
    TESSALINE_LANES_INLINE static Quad lowPass (BandValues& w1, const Quad& x, const CoefficientLanes& c) noexcept
    {
        const auto previous = at (w1);
        const auto w = at (c.b) * x + at (c.p) * previous;
        put (w1, w);
        return w + previous;
    }

    // The same state update as lowPass, but the output is the difference of the new and the
    // previous w.
    TESSALINE_LANES_INLINE static Quad highPass (BandValues& w1, const Quad& x, const CoefficientLanes& c) noexcept
    {
        const auto previous = at (w1);
        const auto w = at (c.b) * x + at (c.p) * previous;
        put (w1, w);
        return w - previous;
    }

    /** A half-wave follower moved by one sample, following the positive half of `signal` (the ratio,
        or its negation for the negative half): the half wave less the offset, never below 0, is the
        signal less the offset, never below 0. */
    TESSALINE_LANES_INLINE static Quad follow (BandValues& followers, const Quad& signal) noexcept
    {
        // Reads the follower as left by the previous sample.
        const auto follower = at (followers);
        // The half wave less its offset, never below 0.
        const auto g = max (signal - at (lanes.halfWaveOffset), all (0.0));
        // The follower aims at g (but not below followerRest) only where g exceeds it by more than
        // followerRise; otherwise it aims at followerRest.
        const auto goal = select (risesAbove (g, follower, lanes.followerRise), max (g, at (lanes.followerRest)), at (lanes.followerRest));
        // The follower moves at followerRate towards its goal, and the new value is both stored
        // and returned.
        const auto moved = moveTowards (follower, goal, at (lanes.followerRate));
        put (followers, moved);
        return moved;
    }

    // Reads the trackers as the previous detectorUpdate left them and never writes holdTracker,
    // boostTracker or excessTracker.
    TESSALINE_LANES_INLINE static void gainStep (LevelControlBank& bank, const BandValues& rate, double gateToZero, const BandValues& bandGate,
                          double density, LevelControlBank::GainStepOutput& out) noexcept
    {
        // State shared with detectorUpdate: st holds the trackers and memories, f the filter
        // states.
        auto& st = bank.state;
        auto& results = bank.gainStepResults;
        auto& f = bank.filters;
        const auto zero = all (0.0);

        #pragma GCC unroll 2
        for (std::size_t c = 0; c < 2; ++c)
        {
            // The hold tracker as the previous detectorUpdate left it.
            const auto hold = at (st.holdTracker[c]);
            // k is the boost's excess over the hold (never below 0), but at least holdShare times
            // the hold.
            const auto k = max (max (at (st.boostTracker[c]) - hold, zero), at (lanes.holdShare) * hold);
            // inc is the per-band rate times k; it is added to the excess tracker and also passed
            // on to detectorUpdate.
            const auto inc = k * at (rate);
            // lv is the excess tracker plus this sample's increment; t is lv with negatives cut to
            // 0.
            const auto lv = at (st.excessTracker[c]) + inc;
            const auto t = max (lv, zero);

            // The floor tracker as this gain step left it on the previous sample.
            const auto previousFloor = at (st.floorTracker[c]);
            // Where lv rises above the previous floor by more than floorFallSwitch, the floor
            // falls at the slow rate.
            const auto fallRate = select (risesAbove (lv, previousFloor, lanes.floorFallSwitch), at (lanes.floorSlowFall), at (lanes.floorFall));
            // The floor rises towards t at floorRise where t exceeds it by more than floorMargin;
            // otherwise it decays towards zero.
            const auto floor = select (risesAbove (t, previousFloor, lanes.floorMargin), moveTowards (previousFloor, t, at (lanes.floorRise)),
                                       decay (previousFloor, fallRate));

            // The level is kept at least at floorShare times the floor.
            const auto lv2 = max (lv, at (lanes.floorShare) * floor);
            // Where lv2 rises above the last smoothed reduction by more than reductionRise it
            // passes as it is; otherwise it is scaled by reductionDecay.
            const auto s = select (risesAbove (lv2, at (st.reductionMemory[c]), lanes.reductionRise), lv2, at (lanes.reductionDecay) * lv2);
            // reductionOffset is added before the 2 Hz smoother, and it is also part of what
            // reductionMemory stores.
            const auto sm = lowPass (f.reductionSmoother[c], s + at (lanes.reductionOffset), lanes.smoother2Hz);
            // The reduction is lv2, but at least reductionShare times the smoothed value less its
            // offset; that difference is never taken below reductionFloor.
            const auto red = max (lv2, at (lanes.reductionShare) * max (sm - at (lanes.reductionOffset), at (lanes.reductionFloor)));

            // The gain reduction the chain receives is the reduction after a further 250 Hz
            // smoothing.
            put (out.gainReduction[c], lowPass (f.gainReductionSmoother[c], red, lanes.smoother250Hz));

            // These results are left for this sample's detectorUpdate: the increment feeds its
            // excess rate, and the reduction becomes next sample's lastReduction.
            put (results.increment[c], inc);
            put (results.reduction[c], red);
            put (st.reductionMemory[c], sm);
            put (st.floorTracker[c], floor);
            // 1.0 where the hold exceeds the channel's flag threshold, which the last
            // detectorUpdate wrote and which is never taken below flagThresholdFloor here.
            put (results.holdAboveThreshold[c], oneWhere (all (std::max (st.flagThreshold[c], flagThresholdFloor)) < hold));
        }

        // The closed-gate target is one scalar for every band: openGateTarget less the density,
        // limited to [0, densityGateMaximum], scaled by densityGateScale, then limited to
        // [gateTargetMinimum, gateTargetMaximum].
        const auto closedTarget = tessaline::limitTo (densityGateScale * tessaline::limitTo (openGateTarget - density, 0.0, densityGateMaximum),
                                                      gateTargetMinimum, gateTargetMaximum);
        // Bands whose gate value exceeds switchOn aim at the open target; the rest aim at the
        // closed one.
        auto target = select (at (bandGate) > at (lanes.switchOn), at (lanes.openGateTarget), all (closedTarget));
        // The target is kept only where it rises above the gate follower by more than gateRise;
        // elsewhere the follower is driven towards 0.
        target = select (risesAbove (target, at (st.gateFollowerMemory), lanes.gateRise), target, zero);

        const auto gf = lowPass (f.gateFollowerSmoother, target, lanes.smoother008Hz);
        put (st.gateFollowerMemory, gf);

        // With gateToZero above switchOn, every band takes the fixed gain; otherwise each takes
        // its gate follower less the offset, limited to the gain range.
        const auto gateGain = gateToZero > switchOn ? at (lanes.fixedGateGain) : limitTo (gf - at (lanes.gateGainOffset), at (lanes.gateGainMinimum), at (lanes.gateGainMaximum));
        #pragma GCC unroll 2
        // The activity is the hold tracker as it stood before this step, times the gate gain.
        for (std::size_t c = 0; c < 2; ++c)
            put (out.activity[c], at (st.holdTracker[c]) * gateGain);
    }

    // Must run after this sample's gainStep, since it reads gainStepResults.
    TESSALINE_LANES_INLINE static void detectorUpdate (LevelControlBank& bank, const LevelControlBank::DetectorInputs& in) noexcept
    {
        auto& st = bank.state;
        const auto& gain = bank.gainStepResults;
        auto& f = bank.filters;
        const auto zero = all (0.0);
        // One decision, made from the scalar input, that holds for every band and channel in this
        // update.
        const auto gateToZero = in.gateToZero > switchOn;

        // Ratio of each band to its level reference, its half-wave followers and the all-pass peak.
        const auto levelWeight = at (in.levelWeight);
        // Each channel's per-band peak of the all-pass chain, which the mix and peak detector use
        // later in this update.
        Quad allPassPeak[2];
        #pragma GCC unroll 2
        for (std::size_t c = 0; c < 2; ++c)
        {
            // The band signal after the 5 Hz high-pass.
            const auto h = highPass (f.bandHighPass[c], at (in.band[c]), lanes.highPass5Hz);
            // The channel's level reference, scaled per band.
            const auto reference = at (lanes.referenceScale) * levelWeight * all (in.levelReference[c]);
            // A negative reference counts as 0, and the divisor is never below referenceFloor.
            const auto ratio = (h * at (lanes.ratioScale)) / max (max (reference, zero), at (lanes.referenceFloor));

            // The positive half-wave follower takes the ratio, and the negative one takes its
            // negation.
            const auto pos = follow (st.posFollower[c], ratio);
            const auto neg = follow (st.negFollower[c], zero - ratio);

            // The followers' difference, smoothed at 3 Hz, scales the ratio by 1 + |d3|.
            const auto d3 = lowPass (f.followerDifference[c], pos - neg, lanes.smoother3Hz);
            const auto m = (abs (d3) + all (1.0)) * ratio;

            // x runs through the all-pass sections in series, and peak starts at peakOvershoot
            // times |m|.
            auto x = m;
            auto peak = at (lanes.peakOvershoot) * abs (m);
            // One pass for each of the three all-pass states. Each section stores u = x - a s and
            // outputs y = a u + s, and its |y| can raise the peak.
            for (auto& allPassState : f.allPass)
            {
                const auto s = at (allPassState[c]);
                const auto u = x - at (lanes.allPassCoefficient) * s;
                const auto y = at (lanes.allPassCoefficient) * u + s;
                put (allPassState[c], u);
                peak = max (peak, abs (y));
                x = y;
            }
            // The peak is the largest of the scaled input and the three section outputs.
            allPassPeak[c] = peak;
        }

        // Excesses in dB of the two channels' mix; the logarithm only where a level stands above unity.
        const auto sum = allPassPeak[0] + allPassPeak[1];
        // The channels' difference, scaled, is added to the sum for the first mix and subtracted
        // for the second.
        const auto cross = at (lanes.crossScale) * (allPassPeak[0] - allPassPeak[1]);
        const Quad mix[2] { sum + cross, sum - cross };

        const auto overdrive = tessaline::limitTo (densityOverdriveScale * in.density, overdriveMinimum, overdriveMaximum);
        const auto inverse = 1.0 / overdrive;
        const auto densityScale = tessaline::limitTo (densityOverdriveScale * in.density, densityScaleMinimum, densityScaleMaximum);

        // Each channel's excess switch and drive from its mix level; the decibels of the mix only
        // where the level leaves them open.
        const auto& gains = bank.excessSwitchGains;
        // Must come before the comparisons below: `gains` refers to this same object, so they read
        // the values set for this density.
        bank.excessSwitchGains.setFor (densityScale);
        // Each channel's excess switch value and drive flag, per band.
        Quad switched[2];
        Mask driving[2];
        #pragma GCC unroll 2
        for (std::size_t c = 0; c < 2; ++c)
        {
            // Open only between a range's two gains, where the one comparison holds and the other
            // does not (a NaN mix neither switches nor drives either way).
            const auto switches = mix[c] > all (gains.switchesAbove);
            // The switch value that the gain comparison alone gives.
            switched[c] = select (switches, at (lanes.excessSwitchOn), at (lanes.excessSwitchOff));
            // The drive flag that the gain comparison alone gives.
            driving[c] = mix[c] > all (gains.drivesAbove);
            // Where, in any lane, a switch's two comparisons disagree, the mix lies within a
            // rounding of that switching point. Every lane of that channel is then decided again
            // from the decibels instead.
            if (((switches ^ (mix[c] > all (gains.switchesNotAtOrBelow))) | (driving[c] ^ (mix[c] > all (gains.drivesNotAtOrBelow)))).any())
            {
                // Levels at or below unity give 0 dB, so the logarithm is taken only for levels
                // above unity.
                const auto limited = max (mix[c], at (lanes.unityLevel));
                const auto db = select (limited != at (lanes.unityLevel), at (lanes.decibelsPerDecade) * log10Of (limited), zero);
                // The decibels scaled by density, less the offset, never below excessSwitchFloor;
                // the same value decides both the switch and the drive.
                const auto excess = max (db * all (densityScale) - at (lanes.excessLevelOffset), at (lanes.excessSwitchFloor));
                switched[c] = select (excess > at (lanes.excessSwitchLevel), at (lanes.excessSwitchOn), at (lanes.excessSwitchOff));
                driving[c] = excess > at (lanes.driveScaleSwitch);
            }
        }
        // One scalar rate, chosen by whether gateModulation exceeds switchOn.
        const auto modRate = in.gateModulation > switchOn ? modulatedRate : unmodulatedRate;
        // The boost tracker's decay rate: twice-rate times holdCountRate, limited to [0,
        // boostRateMaximum].
        const auto boostRate0 = tessaline::limitTo (doubleRate * in.holdCountRate, 0.0, boostRateMaximum);

        // Peak detector, rates and switches, per band; hangCounter and driveScale as they stood before.
        const auto& levels = averageExcessLevels;
        // Both mixes above aboveFloor: the switch turns on if their product exceeds `pair`. Only
        // one above: that mix alone must exceed `single`. Neither above: off.
        const auto above0 = mix[0] > all (levels.aboveFloor), above1 = mix[1] > all (levels.aboveFloor);
        const auto averageOn = (above0 & above1 & (mix[0] * mix[1] > all (levels.pair))) | (above0 & ! above1 & (mix[0] > all (levels.single)))
                               | (above1 & ! above0 & (mix[1] > all (levels.single)));
        const auto excessSwitch = select (averageOn, at (lanes.excessSwitchOn), at (lanes.excessSwitchOff));

        // The larger of the two channels' peaks, per band.
        const auto p = max (allPassPeak[0], allPassPeak[1]);
        // Each stage passes its input where it rises above that stage's memory by the stage's
        // margin, and otherwise scales it by the stage's decay.
        const auto p1 = select (risesAbove (p, at (st.peakMemory), lanes.peakRise), p, at (lanes.peakDecay) * p);
        const auto p2 = select (risesAbove (p1, at (st.peakFastMemory), lanes.peakFastRise), p1, at (lanes.peakFastDecay) * p1);
        // Fast stage smoothed at 3 Hz, slow stage at 1 Hz; the detector's peak is the larger of
        // the two.
        const auto pf = lowPass (f.peakFastSmoother, p2, lanes.smoother3Hz);
        const auto p3 = select (risesAbove (pf, at (st.peakSlowMemory), lanes.peakSlowRise), pf, at (lanes.peakSlowDecay) * pf);
        const auto ps = lowPass (f.peakSlowSmoother, p3, lanes.smoother1Hz);
        const auto peak = max (pf, ps);
        const auto peakScaled = peak * all (inverse);
        // peakMemory stores the combined peak, which the first stage compares against on the next
        // sample.
        put (st.peakMemory, peak);
        put (st.peakFastMemory, pf);
        put (st.peakSlowMemory, ps);

        const auto hanging = at (st.hangCounter) > at (lanes.hangSwitch);
        const auto attack = at (in.bandRate) * at (lanes.attackScale);
        const auto br2 = at (in.bandHoldRate) * at (st.driveScale) * at (lanes.holdRateScale);
        const auto br3 = select (hanging, at (lanes.hangingHoldRate), br2);
        // Must come before `below` and `above` are read, so that they match this floor in
        // decibels.
        bank.floorGains.setFor (in.floorDb);
        const auto ownGain = at (in.ownGain);
        // Bands whose own gain lies below the floor's lower gain get the tiny rate.
        const auto tiny = select (ownGain < all (bank.floorGains.below), at (lanes.tinyRate), zero);
        // The hang lift applies only without gateToZero, in hanging bands whose own gain lies
        // above the floor's upper gain.
        const auto hangAdd = gateToZero ? zero : select ((ownGain > all (bank.floorGains.above)) & hanging, at (lanes.hangLift), zero);
        // The band weight, limited to [weightMinimum, weightMaximum].
        const auto weight = limitTo (at (in.bandWeight), at (lanes.weightMinimum), at (lanes.weightMaximum));

        // The cross-band reference, the same for every band; both channels in one lane pair (rising
        // above the memory by more than the margin is the difference's exceeding it, the margin being
        // above 0).
        const auto z = LanePair::load (in.crossBandReference.data());
        // Per channel, a strict comparison of the difference with the margin, as in risesAbove.
        const auto risen = z - LanePair::load (st.crossRefMemory.data()) > LanePair::both (crossRefRise);
        // The reference passes where it has risen and is scaled by crossRefDecay otherwise, then
        // smoothed at 0.5 Hz once for both channels.
        const auto crossRef = f.crossRefSmoother.lowPass (select (risen, z, LanePair::both (crossRefDecay) * z),
                                                          LaneOnePoleSection::Coefficients::of (smoother05Hz));

        // Excess rate and the trackers, per channel.
        #pragma GCC unroll 2
        for (std::size_t c = 0; c < 2; ++c)
        {
            // This channel's excess switch value, per band.
            const auto sw = switched[c];
            const auto inc = at (gain.increment[c]);
            // The larger of the switched weight and the increment, less a share of the increment,
            // never below excessRateFloor.
            const auto q = max (max (sw * weight, inc) - at (lanes.incrementShare) * inc, at (lanes.excessRateFloor));
            // Smoothed at 500 Hz to give the rate the excess tracker follows.
            const auto excessRate = lowPass (f.excessRateSmoother[c], q, lanes.smoother500Hz);

            const auto excessTracker = at (st.excessTracker[c]);
            const auto h = at (st.holdTracker[c]);
            const auto boost = at (st.boostTracker[c]);

            // The excess tracker rises towards the rate at the attack rate where the rate exceeds
            // it by more than excessMargin; otherwise it decays at excessFall.
            put (st.excessTracker[c], select (excessRate - excessTracker > at (lanes.excessMargin), moveTowards (excessTracker, excessRate, attack),
                                              decay (excessTracker, at (lanes.excessFall))));

            // Set where the band has a nonzero hold value and the gain step found the hold above
            // its threshold.
            const auto flag = (at (in.holdValue) != zero) & (at (gain.holdAboveThreshold[c]) != zero);
            // Where the previous sample's above-flag was 0.
            const auto notAbove = ! (at (st.aboveFlag[c]) != zero);
            Quad holdRate;
            // The hold tracker's decay rate; which branch runs is fixed by gateToZero for the
            // whole update.
            if (gateToZero)
            {
                // With gateToZero, lanes that are flagged and not above get the modulation rate
                // times holdRateShare times holdCountRate, limited to [0, holdRateMaximum]; all
                // other lanes get 0.
                const auto r0 = select (flag & notAbove, all (modRate), zero);
                holdRate = r0 * all (tessaline::limitTo (holdRateShare * in.holdCountRate, 0.0, holdRateMaximum));
            }
            else
            {
                // Without it, lanes that are not above get the modulation rate times a share: the
                // tiny rate while hanging, otherwise holdRateShare times twice-rate times
                // holdCountRate where flagged, limited.
                const auto r0 = select (notAbove, all (modRate), zero);
                const auto aa = select (hanging, tiny, at (lanes.holdRateShare) * select (flag, all (doubleRate * in.holdCountRate), zero));
                holdRate = r0 * limitTo (aa, zero, at (lanes.holdRateMaximum));
            }

            // The gap between the excess switch and the hold, never below holdGapFloor.
            const auto cw = max (excessSwitch - h, at (lanes.holdGapFloor));
            // A wide gap, or gateToZero, keeps the drive-scaled rate; otherwise hanging bands take
            // the hanging rate.
            const auto ac = gateToZero ? br2 : select (cw > at (lanes.holdGapSwitch), br2, br3);
            const auto carried = at (lanes.reductionCarry) * at (st.lastReduction[c]);
            // The hold target: the carried reduction plus the excess switch and hang lift, never
            // below 0.
            const auto v = max (carried + excessSwitch + hangAdd, zero);
            // The hold rises towards v at rate ac, limited to [0, fastRateMaximum], where v
            // exceeds it by more than holdMargin; otherwise it decays at holdRate.
            const auto holdTracker = select (risesAbove (v, h, lanes.holdMargin), moveTowards (h, v, limitTo (ac, zero, at (lanes.fastRateMaximum))),
                                             decay (h, holdRate));
            put (st.holdTracker[c], holdTracker);

            const auto t = max (carried + excessSwitch - at (lanes.holdShareOfBoost) * holdTracker, zero);
            // The boost rises at ac, limited to [0, boostRiseMaximum], or decays at boostRate0.
            put (st.boostTracker[c], select (risesAbove (t, boost, lanes.boostMargin), moveTowards (boost, t, limitTo (ac, zero, at (lanes.boostRiseMaximum))),
                                             decay (boost, all (boostRate0))));

            // Hand-over to the next sample.
            st.lastReduction[c] = gain.reduction[c];
            put (st.aboveFlag[c], oneWhere (peakScaled > levelWeight * all (in.levelReference[c])));
        }

        crossRef.store (st.crossRefMemory.data());
        ((gateToZero ? z : crossRef) - LanePair::both (thresholdOffset)).store (st.flagThreshold.data());
        // The own gains as this update saw them.
        st.reductionInput = in.ownGain;
        const auto driven = driving[0] | driving[1];
        put (st.driveScale, select (driven, at (lanes.driveScaleHigh), at (lanes.driveScaleLow)));

        // The hang target: open or closed according to the band gate, never below hangTargetFloor.
        const auto w = max (select (at (in.bandGate) > at (lanes.switchOn), at (lanes.openHangTarget), at (lanes.closedHangTarget)), at (lanes.hangTargetFloor));
        const auto hang = at (st.hangCounter);
        // The counter rises at hangRise where the target exceeds it by more than hangRiseMargin,
        // and decays at hangFall otherwise.
        put (st.hangCounter, select (risesAbove (w, hang, lanes.hangRiseMargin), moveTowards (hang, w, at (lanes.hangRise)), decay (hang, at (lanes.hangFall))));
    }
};
} // namespace levelControlLanes

// The caller picks the four-lane type; the body only forwards to the lane arithmetic.
template <typename Quad>
void LevelControlBank::gainStep (const BandValues& rate, double gateToZero, const BandValues& bandGate, double density,
                                 GainStepOutput& out) noexcept
{
    // Passes the bank itself, since the lane code reads and writes its state, results and filters.
    levelControlLanes::LevelControlLanes<Quad>::gainStep (*this, rate, gateToZero, bandGate, density, out);
}

// The caller picks the four-lane type; the body only forwards.
template <typename Quad>
void LevelControlBank::detectorUpdate (const DetectorInputs& in) noexcept
{
    // Must follow this sample's gainStep, whose results it reads.
    levelControlLanes::LevelControlLanes<Quad>::detectorUpdate (*this, in);
}
} // namespace tessaline
