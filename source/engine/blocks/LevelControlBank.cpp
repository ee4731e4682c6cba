/*
 * Computes level control for four bands at a time, with each band's two channels handled in turn.
 * The arithmetic is written once in LevelControlLanes for any four-lane type and built for
 * BandQuad, and also for WideBandQuad when TESSALINE_WIDE_BAND_QUAD is defined; wideFormsEnabled()
 * picks between them at run time. gainStep reads the trackers in bank.state and writes gain
 * reduction and activity to the caller. It also leaves increments, reductions, floors, flags and
 * the gate follower in bank.gainStepResults. detectorUpdate then moves the trackers from those
 * results, so each sample needs gainStep before detectorUpdate. Both share the one-pole states in
 * bank.filters.
 */
#include "engine/blocks/LevelControlBank.h"

#include "engine/blocks/BandLevelControlConstants.h"
#include "engine/blocks/BandQuad.h"
#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/FastMath.h"
#include "engine/blocks/LaneSections.h"

#include <cfloat>

namespace tessaline
{
namespace
{
    using namespace levelControl;
} // namespace

// The loops over the two channels are unrolled: kept as loops, the compiler moves the lanes each
// channel works on through memory and general registers between the passes.

/** The bank's arithmetic, written once for any four-lane type. Everything is inlined into the entry
    points, so that each is compiled for the instructions its entry point allows. */
template <typename Quad>
struct LevelControlLanes
{
    using Mask = typename Quad::Mask;
    using BandValues = LevelControlBank::BandValues;

    // Every per-band value lives in a BandValues array between calls and is loaded into lanes with
    // at and stored back with put.
    TESSALINE_LANES_INLINE static Quad at (const BandValues& values) noexcept { return Quad::load (values.data()); }
    TESSALINE_LANES_INLINE static void put (BandValues& values, const Quad& x) noexcept { x.store (values.data()); }
    TESSALINE_LANES_INLINE static Quad all (double x) noexcept { return Quad::all (x); }

    // A linear step by the fraction rate: from s = 0 towards goal = 1 with rate 0.25 gives 0.25,
    // and the next step gives 0.4375.
    TESSALINE_LANES_INLINE static Quad moveTowards (const Quad& s, const Quad& goal, const Quad& rate) noexcept { return s + (goal - s) * rate; }
    /** riseAbove (value, reference) > margin for a margin of 0 or more, where comparing the
        difference itself gives the same answer. */
    TESSALINE_LANES_INLINE static Mask risesAbove (const Quad& value, const Quad& reference, double margin) noexcept
    {
        // The comparison is strict, so a difference exactly equal to the margin does not count as
        // rising.
        return value - reference > all (margin);
    }

    /** settleTowardsZero in each lane. */
    TESSALINE_LANES_INLINE static Quad decay (const Quad& value, const Quad& rate) noexcept
    {
        // For example, value 1 at rate 0.1 gives 0.9. Any result smaller in magnitude than DBL_MIN
        // is set to exactly 0, so a decaying tracker reaches zero rather than shrinking through
        // subnormal values.
        const auto moved = value + (all (0.0) - value) * rate;
        return select (abs (moved) < all (DBL_MIN), all (0.0), moved);
    }
    // lo is applied first through max, then hi replaces any lane above it; if lo exceeds hi the
    // result is hi.
    TESSALINE_LANES_INLINE static Quad limitTo (const Quad& x, const Quad& lo, const Quad& hi) noexcept { return select (x > hi, hi, max (lo, x)); }
    // Turns a mask into stored flags of 1.0 or 0.0, which later code reads back by comparing with
    // zero.
    TESSALINE_LANES_INLINE static Quad oneWhere (const Mask& mask) noexcept { return select (mask, all (1.0), all (0.0)); }

    // The same step as OnePoleSectionLanes::lowPass, but its state is kept in a BandValues array.
    // The old state is read before the new one is stored, because the output adds the old state.
    TESSALINE_LANES_INLINE static Quad lowPass (BandValues& w1, const Quad& x, const OnePoleCoefficients& c) noexcept
    {
        const auto previous = at (w1);
        const auto w = all (c.b) * x + all (c.p) * previous;
        put (w1, w);
        return w + previous;
    }

    // Same step as lowPass, but the output subtracts the old state instead of adding it.
    TESSALINE_LANES_INLINE static Quad highPass (BandValues& w1, const Quad& x, const OnePoleCoefficients& c) noexcept
    {
        const auto previous = at (w1);
        const auto w = all (c.b) * x + all (c.p) * previous;
        put (w1, w);
        return w - previous;
    }

    /** A half-wave follower moved by one sample, following the positive half of `signal` (the ratio,
        or its negation for the negative half): the half wave less the offset, never below 0, is the
        signal less the offset, never below 0. */
    TESSALINE_LANES_INLINE static Quad follow (BandValues& followers, const Quad& signal) noexcept
    {
        // The follower is pulled towards g (never below followerRest) only where g exceeds it by
        // more than followerRise; otherwise it is pulled towards followerRest. Either way it moves
        // by followerRate, so it climbs towards peaks and drifts back to rest between them.
        const auto follower = at (followers);
        const auto g = max (signal - all (halfWaveOffset), all (0.0));
        const auto goal = select (risesAbove (g, follower, followerRise), max (g, all (followerRest)), all (followerRest));
        const auto moved = moveTowards (follower, goal, all (followerRate));
        put (followers, moved);
        return moved;
    }

    TESSALINE_LANES_INLINE static void gainStep (LevelControlBank& bank, const BandValues& rate, double gateToZero, const BandValues& bandGate,
                          double density, LevelControlBank::GainStepOutput& out) noexcept
    {
        auto& st = bank.state;
        auto& results = bank.gainStepResults;
        auto& f = bank.filters;
        const auto zero = all (0.0);

        #pragma GCC unroll 2
        for (std::size_t c = 0; c < 2; ++c)
        {
            const auto hold = at (st.holdTracker[c]);
            // k is how far the boost tracker stands above the hold tracker (never negative), or
            // holdShare of the hold tracker if that is larger.
            const auto k = max (max (at (st.boostTracker[c]) - hold, zero), all (holdShare) * hold);
            const auto inc = k * at (rate);
            const auto lv = at (st.excessTracker[c]) + inc;
            const auto t = max (lv, zero);

            // The floor tracker holds the floor computed by the previous gainStep, handed over by
            // detectorUpdate.
            const auto previousFloor = at (st.floorTracker[c]);
            const auto fallRate = select (risesAbove (lv, previousFloor, floorFallSwitch), all (floorSlowFall), all (floorFall));
            // The floor rises towards t where t exceeds it by more than floorMargin; otherwise it
            // decays towards zero at the rate chosen just above.
            const auto floor = select (risesAbove (t, previousFloor, floorMargin), moveTowards (previousFloor, t, all (floorRise)),
                                       decay (previousFloor, fallRate));

            const auto lv2 = max (lv, all (floorShare) * floor);
            // reductionMemory is the previous sample's smoothed reduction: a rise past it by
            // reductionRise passes through, otherwise the value is scaled by reductionDecay before
            // smoothing.
            const auto s = select (risesAbove (lv2, at (st.reductionMemory[c]), reductionRise), lv2, all (reductionDecay) * lv2);
            // The offset is added before smoothing and removed after it; the remainder is then
            // held at or above reductionFloor.
            const auto sm = lowPass (f.reductionSmoother[c], s + all (reductionOffset), smoother2Hz);
            const auto red = max (lv2, all (reductionShare) * max (sm - all (reductionOffset), all (reductionFloor)));

            // The reduction sent out gets a second, faster smoothing, while the unsmoothed red is
            // kept for detectorUpdate.
            put (out.gainReduction[c], lowPass (f.gainReductionSmoother[c], red, smoother250Hz));

            // These results are read by the detectorUpdate that follows, which copies floor,
            // smoothed reduction and reduction into state for the next gainStep.
            put (results.increment[c], inc);
            put (results.reduction[c], red);
            put (results.smoothedReduction[c], sm);
            put (results.floor[c], floor);
            // The per-channel threshold is a single value for all four bands, held at or above
            // flagThresholdFloor.
            put (results.holdAboveThreshold[c], oneWhere (all (std::max (st.flagThreshold[c], flagThresholdFloor)) < hold));
        }

        // A single value shared by every band: openGateTarget less the density, limited to [0,
        // densityGateMaximum], scaled, then limited to the target range.
        const auto closedTarget = tessaline::limitTo (densityGateScale * tessaline::limitTo (openGateTarget - density, 0.0, densityGateMaximum),
                                                      gateTargetMinimum, gateTargetMaximum);
        auto target = select (at (bandGate) > all (switchOn), all (openGateTarget), all (closedTarget));
        // A target survives only where it rises above the last gate follower by more than
        // gateRise; elsewhere it becomes 0, so the slow smoother below falls back.
        target = select (risesAbove (target, at (st.gateFollowerMemory), gateRise), target, zero);

        const auto gf = lowPass (f.gateFollowerSmoother, target, smoother008Hz);
        put (results.gateFollower, gf);

        // gateToZero is one scalar, so it picks the fixed gain for all four bands at once.
        const auto gateGain = gateToZero > switchOn ? all (fixedGateGain) : limitTo (gf - all (gateGainOffset), all (gateGainMinimum), all (gateGainMaximum));
        #pragma GCC unroll 2
        for (std::size_t c = 0; c < 2; ++c)
            put (out.activity[c], at (st.holdTracker[c]) * gateGain);
    }

    TESSALINE_LANES_INLINE static void detectorUpdate (LevelControlBank& bank, const LevelControlBank::DetectorInputs& in) noexcept
    {
        auto& st = bank.state;
        const auto& gain = bank.gainStepResults;
        auto& f = bank.filters;
        const auto zero = all (0.0);
        const auto gateToZero = in.gateToZero > switchOn;

        // Ratio of each band to its level reference, its half-wave followers and the all-pass peak.
        const auto levelWeight = at (in.levelWeight);
        Quad allPassPeak[2];
        #pragma GCC unroll 2
        for (std::size_t c = 0; c < 2; ++c)
        {
            // The band is high-passed before the ratio, and the level reference is clamped to at
            // least referenceFloor, so the divisor never goes below referenceFloor.
            const auto h = highPass (f.bandHighPass[c], at (in.band[c]), highPass5Hz);
            const auto reference = all (referenceScale) * levelWeight * all (in.levelReference[c]);
            const auto ratio = (h * all (ratioScale1) * all (ratioScale2) * all (ratioScale3)) / max (max (reference, zero), all (referenceFloor));

            const auto pos = follow (st.posFollower[c], ratio);
            // Negating the ratio lets the same positive-half follower track the negative half.
            const auto neg = follow (st.negFollower[c], zero - ratio);

            const auto d3 = lowPass (f.followerDifference[c], pos - neg, smoother3Hz);
            // The ratio is enlarged by the smoothed difference between its two halves: a
            // difference of 0.5 multiplies it by 1.5.
            const auto m = (abs (d3) + all (1.0)) * ratio;

            auto x = m;
            auto peak = all (peakOvershoot) * abs (m);
            // Each stage is an all-pass u = x - a s, y = a u + s with state u. The peak is the
            // largest of the scaled |m| and every stage's |y|.
            for (auto& allPassState : f.allPass)
            {
                const auto s = at (allPassState[c]);
                const auto u = x - all (allPassCoefficient) * s;
                const auto y = all (allPassCoefficient) * u + s;
                put (allPassState[c], u);
                peak = max (peak, abs (y));
                x = y;
            }
            allPassPeak[c] = peak;
        }

        // Excesses in dB of the two channels' mix; the logarithm only where a level stands above unity.
        const auto sum = allPassPeak[0] + allPassPeak[1];
        // mix[0] is sum + cross and mix[1] is sum - cross, so each channel leans towards its own
        // peak by crossScale.
        const auto cross = all (crossScale) * (allPassPeak[0] - allPassPeak[1]);
        const Quad mix[2] { sum + cross, sum - cross };

        // overdrive and densityScale limit the same product to different ranges; the inverse of
        // overdrive later scales the peak.
        const auto overdrive = tessaline::limitTo (densityOverdriveScale * in.density, overdriveMinimum, overdriveMaximum);
        const auto inverse = 1.0 / overdrive;
        const auto densityScale = tessaline::limitTo (densityOverdriveScale * in.density, densityScaleMinimum, densityScaleMaximum);

        // Each channel's excess switch and drive from its mix level; the decibels of the mix only
        // where the level leaves them open.
        const auto& gains = bank.excessSwitchGains;
        // gains refers to this same object, so the thresholds read below are the ones set here for
        // densityScale.
        bank.excessSwitchGains.setFor (densityScale);
        Quad switched[2];
        Mask driving[2];
        #pragma GCC unroll 2
        for (std::size_t c = 0; c < 2; ++c)
        {
            // The level comparisons decide most lanes without a logarithm. If any lane lies
            // between switchesAbove and switchesNotAtOrBelow without switching, or the same for
            // the drive levels, or is NaN (mix != mix), all four lanes are recomputed through
            // log10.
            const auto switches = mix[c] > all (gains.switchesAbove);
            switched[c] = select (switches, all (excessSwitchOn), all (excessSwitchOff));
            driving[c] = mix[c] > all (gains.drivesAbove);
            if ((((mix[c] > all (gains.switchesNotAtOrBelow)) & ! switches) | ((mix[c] > all (gains.drivesNotAtOrBelow)) & ! driving[c])
                 | (mix[c] != mix[c]))
                    .any())
            {
                // Levels at or below unity are raised to unity and give exactly 0 dB, so the
                // logarithm only affects levels above unity.
                const auto limited = max (mix[c], all (unityLevel));
                const auto db = select (limited != all (unityLevel), all (decibelsPerDecade) * log10Of (limited), zero);
                const auto excess = max (db * all (densityScale) - all (excessLevelOffset), all (excessSwitchFloor));
                switched[c] = select (excess > all (excessSwitchLevel), all (excessSwitchOn), all (excessSwitchOff));
                driving[c] = excess > all (driveScaleSwitch);
            }
        }
        const auto modRate = in.gateModulation > switchOn ? modulatedRate : unmodulatedRate;
        // Both rates are plain scalars, broadcast to every band where they are used.
        const auto boostRate0 = tessaline::limitTo (doubleRate * in.holdCountRate, 0.0, boostRateMaximum);

        // Peak detector, rates and switches, per band; hangCounter and driveScale as they stood before.
        const auto& levels = averageExcessLevels;
        // averageOn needs both channels above the floor with a product above the pair level, or
        // exactly one above the floor and above the single level.
        const auto above0 = mix[0] > all (levels.aboveFloor), above1 = mix[1] > all (levels.aboveFloor);
        const auto averageOn = (above0 & above1 & (mix[0] * mix[1] > all (levels.pair))) | (above0 & ! above1 & (mix[0] > all (levels.single)))
                               | (above1 & ! above0 & (mix[1] > all (levels.single)));
        const auto excessSwitch = select (averageOn, all (excessSwitchOn), all (excessSwitchOff));

        const auto p = max (allPassPeak[0], allPassPeak[1]);
        // Each memory read here is still the previous sample's value; the stores below run only
        // after pf and ps are computed.
        const auto p1 = select (risesAbove (p, at (st.peakMemory), peakRise), p, all (peakDecay) * p);
        const auto p2 = select (risesAbove (p1, at (st.peakFastMemory), peakFastRise), p1, all (peakFastDecay) * p1);
        const auto pf = lowPass (f.peakFastSmoother, p2, smoother3Hz);
        const auto p3 = select (risesAbove (pf, at (st.peakSlowMemory), peakSlowRise), pf, all (peakSlowDecay) * pf);
        const auto ps = lowPass (f.peakSlowSmoother, p3, smoother1Hz);
        const auto peak = max (pf, ps);
        const auto peakScaled = peak * all (inverse);
        put (st.peakMemory, peak);
        put (st.peakFastMemory, pf);
        put (st.peakSlowMemory, ps);

        // hanging comes from the counter before this sample's update at the end, and br2 likewise
        // uses last sample's driveScale.
        const auto hanging = at (st.hangCounter) > all (hangSwitch);
        const auto attack = at (in.bandRate) * all (attackScale);
        const auto br2 = at (in.bandHoldRate) * at (st.driveScale) * all (holdRateScale);
        const auto br3 = select (hanging, all (hangingHoldRate), br2);
        // The floor levels are set for this sample's floorDb before ownGain is compared with them.
        bank.floorGains.setFor (in.floorDb);
        const auto ownGain = at (in.ownGain);
        const auto tiny = select (ownGain < all (bank.floorGains.below), all (tinyRate), zero);
        const auto hangAdd = gateToZero ? zero : select ((ownGain > all (bank.floorGains.above)) & hanging, all (hangLift), zero);
        const auto weight = limitTo (at (in.bandWeight), all (weightMinimum), all (weightMaximum));

        // The cross-band reference, the same for every band; both channels in one lane pair (rising
        // above the memory by more than the margin is the difference's exceeding it, the margin being
        // above 0).
        const auto z = LanePair::load (in.crossBandReference.data());
        // The cross-band reference is the same for all bands, so only the two channels are
        // carried, as a LanePair.
        const auto risen = z - LanePair::load (st.crossRefMemory.data()) > LanePair::both (crossRefRise);
        const auto crossRef = f.crossRefSmoother.lowPass (select (risen, z, LanePair::both (crossRefDecay) * z),
                                                          LaneOnePoleSection::Coefficients::of (smoother05Hz));

        // Excess rate and the trackers, per channel.
        #pragma GCC unroll 2
        for (std::size_t c = 0; c < 2; ++c)
        {
            const auto sw = switched[c];
            const auto inc = at (gain.increment[c]);
            const auto q = max (max (sw * weight, inc) - all (incrementShare) * inc, all (excessRateFloor));
            const auto excessRate = lowPass (f.excessRateSmoother[c], q, smoother500Hz);

            const auto excessTracker = at (st.excessTracker[c]);
            const auto h = at (st.holdTracker[c]);
            const auto boost = at (st.boostTracker[c]);

            // The excess tracker moves towards the smoothed rate at the attack rate where it
            // exceeds the tracker by more than excessMargin, and otherwise decays by excessFall.
            put (st.excessTracker[c], select (excessRate - excessTracker > all (excessMargin), moveTowards (excessTracker, excessRate, attack),
                                              decay (excessTracker, all (excessFall))));

            // aboveFlag is read before this sample's value is stored below, so holdRate uses the
            // flag from the previous sample.
            const auto flag = (at (in.holdValue) != zero) & (at (gain.holdAboveThreshold[c]) != zero);
            const auto notAbove = ! (at (st.aboveFlag[c]) != zero);
            Quad holdRate;
            // When gateToZero is set, the hang state is not consulted and the rate is capped
            // through holdCountRate; otherwise a hanging band decays at the tiny rate.
            if (gateToZero)
            {
                const auto r0 = select (flag & notAbove, all (modRate), zero);
                holdRate = r0 * all (tessaline::limitTo (holdRateShare * in.holdCountRate, 0.0, holdRateMaximum));
            }
            else
            {
                const auto r0 = select (notAbove, all (modRate), zero);
                const auto aa = select (hanging, tiny, all (holdRateShare) * select (flag, all (doubleRate * in.holdCountRate), zero));
                holdRate = r0 * limitTo (aa, zero, all (holdRateMaximum));
            }

            const auto cw = max (excessSwitch - h, all (holdGapFloor));
            // Outside gateToZero, a hanging band whose gap to excessSwitch is at most
            // holdGapSwitch rises at the hanging rate instead of br2.
            const auto ac = gateToZero ? br2 : select (cw > all (holdGapSwitch), br2, br3);
            const auto carried = all (reductionCarry) * at (st.lastReduction[c]);
            const auto v = max (carried + excessSwitch + hangAdd, zero);
            const auto holdTracker = select (risesAbove (v, h, holdMargin), moveTowards (h, v, limitTo (ac, zero, all (fastRateMaximum))),
                                             decay (h, holdRate));
            put (st.holdTracker[c], holdTracker);

            // The boost target uses the hold tracker just updated, so changing the order of these
            // two updates changes the result.
            const auto t = max (carried + excessSwitch - all (holdShareOfBoost) * holdTracker, zero);
            put (st.boostTracker[c], select (risesAbove (t, boost, boostMargin), moveTowards (boost, t, limitTo (ac, zero, all (boostRiseMaximum))),
                                             decay (boost, all (boostRate0))));

            // Hand-over to the next sample.
            st.floorTracker[c] = gain.floor[c];
            st.reductionMemory[c] = gain.smoothedReduction[c];
            st.lastReduction[c] = gain.reduction[c];
            // Compared with peakScaled, which is the peak already divided by the overdrive.
            put (st.aboveFlag[c], oneWhere (peakScaled > levelWeight * all (in.levelReference[c])));
        }

        crossRef.store (st.crossRefMemory.data());
        ((gateToZero ? z : crossRef) - LanePair::both (thresholdOffset)).store (st.flagThreshold.data());
        st.gateFollowerMemory = gain.gateFollower;
        st.reductionInput = in.ownGain;
        const auto driven = driving[0] | driving[1];
        // The drive flag is set for all four bands when either channel drives, and is read as
        // driveScale by the next sample's br2.
        put (st.driveScale, select (driven, all (driveScaleHigh), all (driveScaleLow)));

        const auto w = max (select (at (in.bandGate) > all (switchOn), all (openHangTarget), all (closedHangTarget)), all (hangTargetFloor));
        const auto hang = at (st.hangCounter);
        // The hang counter moves towards w with hangRise where w exceeds it by more than
        // hangRiseMargin, and otherwise decays by hangFall.
        put (st.hangCounter, select (risesAbove (w, hang, hangRiseMargin), moveTowards (hang, w, all (hangRise)), decay (hang, all (hangFall))));
    }
};

namespace
{
    // Kept apart so that gainStep itself saves no registers on the way to the wide form.
    __attribute__ ((noinline)) void gainStepInPlainForm (LevelControlBank& bank, const LevelControlBank::BandValues& rate, double gateToZero,
                                                       const LevelControlBank::BandValues& bandGate, double density,
                                                       LevelControlBank::GainStepOutput& out) noexcept
    {
        // Runs the plain BandQuad arithmetic.
        LevelControlLanes<BandQuad>::gainStep (bank, rate, gateToZero, bandGate, density, out);
    }
} // namespace

#if defined(TESSALINE_WIDE_BAND_QUAD)
namespace
{
    TESSALINE_WIDE_FORM void gainStepInWideForm (LevelControlBank& bank, const LevelControlBank::BandValues& rate, double gateToZero,
                                                 const LevelControlBank::BandValues& bandGate, double density,
                                                 LevelControlBank::GainStepOutput& out) noexcept
    {
        // Runs the same arithmetic with WideBandQuad; the file's own note explains why it gets the
        // rate as four stored lanes.
        LevelControlLanes<WideBandQuad>::gainStep (bank, rate, gateToZero, bandGate, density, out);
    }

} // namespace

// The wide form of detectorUpdate, built only when TESSALINE_WIDE_BAND_QUAD is defined.
TESSALINE_WIDE_FORM void LevelControlBank::detectorUpdateInWideForm (const DetectorInputs& in) noexcept
{
    LevelControlLanes<WideBandQuad>::detectorUpdate (*this, in);
}
#endif

// The scalar rate is copied into all four band slots, so both forms load it the same way as any
// other band value.
void LevelControlBank::gainStep (double rate, double gateToZero, const BandValues& bandGate, double density, GainStepOutput& out) noexcept
{
    // Handed over in lanes: a wide form that broadcast a register argument of its own could be
    // compiled with an instruction valgrind cannot run.
    const BandValues rates { rate, rate, rate, rate };
#if defined(TESSALINE_WIDE_BAND_QUAD)
    // The choice is made on each call, so the wide and plain forms share one state in the bank.
    if (wideFormsEnabled())
        return gainStepInWideForm (*this, rates, gateToZero, bandGate, density, out);
#endif
    gainStepInPlainForm (*this, rates, gateToZero, bandGate, density, out);
}

void LevelControlBank::detectorUpdate (const DetectorInputs& in) noexcept
{
#if defined(TESSALINE_WIDE_BAND_QUAD)
    if (wideFormsEnabled())
        return detectorUpdateInWideForm (in);
#endif
    // Used when the wide form is not built or not enabled.
    LevelControlLanes<BandQuad>::detectorUpdate (*this, in);
}
} // namespace tessaline
