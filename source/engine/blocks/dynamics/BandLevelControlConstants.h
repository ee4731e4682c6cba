#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/blocks/filters/SharedFilters.h"

// The numbers of the per-band level control, shared by its plain form (BandLevelControl) and its
// lane form (LevelControlBank), so that both run exactly the same arithmetic.
namespace tessaline::levelControl
{
constexpr double switchOn = 0.5;

/** s moved towards goal by the fraction rate. */
constexpr double moveTowards (double s, double goal, double rate) noexcept { return s + (goal - s) * rate; }

/** s moved towards 0 by the fraction rate, where a result too small to be a normal number is 0: a
    follower left alone comes to rest at exactly 0 instead of settling among the subnormal values,
    on which every operation costs the processor a slow assist. */
inline double settleTowardsZero (double s, double rate) noexcept
{
    const auto moved = s + (0.0 - s) * rate;
    return std::fabs (moved) < DBL_MIN ? 0.0 : moved;
}

/** How far a value stands above a reference, never below 0. */
constexpr double riseAbove (double value, double reference) noexcept { return std::max (value - reference, 0.0); }

// Smoothers as (b, -a1); the 1, 2, 3 and 500 Hz ones are the shared ones.
constexpr OnePoleCoefficients smoother250Hz { 0.016100455534600336, 0.9677990889307994 };
constexpr OnePoleCoefficients smoother008Hz { 5.235960340606603e-06, 0.9999895280793187 };
constexpr OnePoleCoefficients highPass5Hz { 0.9996728578106041, 0.9993457156212082 };
constexpr OnePoleCoefficients smoother05Hz { 3.2723852601003055e-05, 0.9999345522947979 };

// Gain step.
constexpr double holdShare = 0.707;
constexpr double floorMargin = 0.1;
constexpr double floorRise = 1.5e-05;    // per sample: a time constant of about 1.4 s
constexpr double floorSlowFall = 7.5e-10; // per sample: in effect held (a time constant of some 7.7 hours)
constexpr double floorFall = 7.5e-05;     // per sample: a time constant of about 280 ms
constexpr double floorFallSwitch = 0.15;
constexpr double floorShare = 0.891251; // -1 dB
constexpr double reductionRise = 0.0001;
constexpr double reductionDecay = 1e-05;
constexpr double reductionOffset = 0.1;
constexpr double reductionShare = 0.68;
constexpr double reductionFloor = 1e-06;
constexpr double flagThresholdFloor = 0.0001;
constexpr double openGateTarget = 1.0;
constexpr double densityGateScale = 1.1889;
constexpr double densityGateMaximum = 2.0;
constexpr double gateTargetMinimum = 0.33548;
constexpr double gateTargetMaximum = 1.0;
constexpr double gateRise = 0.0001;
constexpr double fixedGateGain = 0.63;
constexpr double gateGainOffset = 0.05;
constexpr double gateGainMinimum = 0.0001;
constexpr double gateGainMaximum = 1.0;

// Detector update.
constexpr double ratioScale1 = 0.5623413252;
constexpr double ratioScale2 = 0.6;
constexpr double ratioScale3 = 1.25893;
/** The three scales of the band's ratio as one factor (within a rounding of applying them in turn). */
constexpr double ratioScale = ratioScale1 * ratioScale2 * ratioScale3;
constexpr double referenceScale = 1.5;
// The reference is at least 0.316 in the chain; the floor only keeps the division defined should
// it ever arrive as 0.
constexpr double referenceFloor = 1e-06;
constexpr double halfWaveOffset = 0.01;
constexpr double followerRise = 0.0001;
constexpr double followerRest = 1e-05;
constexpr double followerRate = 0.0003; // per sample: a time constant of about 69 ms
constexpr double allPassCoefficient = 0.2;
constexpr double peakOvershoot = 1.015;
constexpr double densityOverdriveScale = 2.0;
constexpr double overdriveMinimum = 0.42169;
constexpr double overdriveMaximum = 1.0;
constexpr double crossScale = 1.35;
constexpr double decibelsPerDecade = 20.0;
constexpr double unityLevel = 1.0;
constexpr double excessOffset = 0.1;
constexpr double excessFloor = 0.1;
constexpr double weightMinimum = 0.1;
constexpr double weightMaximum = 4.0;
constexpr double densityScaleMinimum = 0.45;
constexpr double densityScaleMaximum = 1.0;
constexpr double crossRefRise = 0.0001;
constexpr double crossRefDecay = 1e-05;
constexpr double excessLevelOffset = 1.0;
constexpr double excessSwitchFloor = 0.1;
constexpr double excessSwitchLevel = 0.5;
constexpr double excessSwitchOn = 10.0;
constexpr double excessSwitchOff = 1e-09;
constexpr double incrementShare = 0.75;
constexpr double excessRateFloor = 3.16e-06;
constexpr double peakRise = 0.001;
constexpr double peakDecay = 1e-06;
constexpr double peakFastRise = 0.0001;
constexpr double peakFastDecay = 1e-06;
constexpr double peakSlowRise = 0.0001;
constexpr double peakSlowDecay = 1e-05;
constexpr double attackScale = 0.0005952; // the attack per sample for a band rate of 1: a time constant of about 35 ms
constexpr double modulatedRate = 1.0;
constexpr double unmodulatedRate = 0.001; // a factor on the rates: a thousand times slower without gate modulation
constexpr double averageShare = 0.5;
constexpr double holdRateScale = 0.001;
constexpr double hangingHoldRate = 1e-06; // per sample: a time constant of about 21 s
constexpr double hangSwitch = 0.5;
constexpr double belowMargin = -0.1;
constexpr double tinyRate = 5e-08;        // per sample: a time constant of about 7 minutes
constexpr double hangMargin = 0.1;
constexpr double hangLift = 2.0;
constexpr double doubleRate = 2.0;
constexpr double boostRateMaximum = 0.8;
constexpr double excessMargin = 0.1;
constexpr double excessFall = 4.167e-05; // per sample: a time constant of about 500 ms
constexpr double holdRateShare = 0.025;
constexpr double holdRateMaximum = 0.8;
constexpr double holdGapFloor = 0.000316;
constexpr double holdGapSwitch = 0.1;
constexpr double fastRateMaximum = 1.389e-05; // per sample: a time constant of no less than about 1.5 s
constexpr double reductionCarry = 0.99;
constexpr double holdMargin = 0.1;
constexpr double holdShareOfBoost = 0.1;
constexpr double boostMargin = 0.1;
constexpr double boostRiseMaximum = 0.001; // per sample: a time constant of no less than about 21 ms
constexpr double thresholdOffset = 0.01;
constexpr double driveScaleSwitch = 1.0;
constexpr double driveScaleHigh = 50.0;
constexpr double driveScaleLow = 1.0;
constexpr double closedHangTarget = 1.0;
constexpr double openHangTarget = 0.01;
constexpr double hangTargetFloor = 0.01;
constexpr double hangRiseMargin = 0.1;
constexpr double hangRise = 6.944e-06; // per sample: a time constant of about 3 s
constexpr double hangFall = 0.2;      // per sample: a time constant of about 0.09 ms

/** The gain that stands db decibels from unity. */
inline double gainOfDecibels (double db) noexcept { return std::pow (10.0, db / decibelsPerDecade); }

/** The average excess of the two channels, averageShare (e0 + e1) with e = max (dB - excessOffset,
    excessFloor) and dB the decibels of a mix level above unity (0 at unity and below), can be told
    from the mix levels themselves, without their logarithms (the same answer but within a rounding
    of the switching point): with S = excessSwitchLevel / averageShare, it passes excessSwitchLevel
    where both channels stand above excessOffset + excessFloor dB and the sum of their decibels above
    S + 2 excessOffset (the product of their levels above that level), or where one of them alone
    stands above S + excessOffset - excessFloor dB. */
struct AverageExcessLevels
{
    double aboveFloor, single, pair;

    AverageExcessLevels() noexcept
        : aboveFloor (gainOfDecibels (excessOffset + excessFloor)),
          single (gainOfDecibels (excessSwitchLevel / averageShare + excessOffset - excessFloor)),
          pair (gainOfDecibels (excessSwitchLevel / averageShare + 2.0 * excessOffset))
    {
        static_assert (2.0 * excessFloor * averageShare <= excessSwitchLevel, "two floors alone never switch");
    }
};
inline const AverageExcessLevels averageExcessLevels;

/** Each channel's excess, max (dB densityScale - excessLevelOffset, excessSwitchFloor), switches where
    it passes excessSwitchLevel and drives where it passes driveScaleSwitch: where the mix level passes
    the gain of (switch + excessLevelOffset) / densityScale decibels (the floor lies below both switches
    and both gains above unity). That gain falls as the density scale rises, so for every scale within
    a narrow range around the one these were worked out for, a mix above the range's upper gain passes
    and one at or below its lower gain does not (the same answer as the decibels' but within a
    rounding of a switching point); only a mix between the two needs the decibels. The range
    is worked out again only when the density scale leaves it. */
struct ExcessSwitchGains
{
    static constexpr double scaleRange = 0.001; // relative, either side

    double lowestScale = std::numeric_limits<double>::quiet_NaN(), highestScale = lowestScale;
    double switchesAbove = 0.0, switchesNotAtOrBelow = 0.0; // the switch's gains at the lowest and highest scale
    double drivesAbove = 0.0, drivesNotAtOrBelow = 0.0;     // and the drive's

    void setFor (double scale) noexcept
    {
        static_assert (excessSwitchFloor < excessSwitchLevel && excessSwitchLevel < driveScaleSwitch, "the floor never switches");
        static_assert (densityScaleMinimum > 0.0, "the density scale divides");
        if (scale >= lowestScale && scale <= highestScale)
            return;
        lowestScale = std::max (scale * (1.0 - scaleRange), densityScaleMinimum);
        highestScale = std::min (scale * (1.0 + scaleRange), densityScaleMaximum);
        switchesAbove = gainOfDecibels ((excessSwitchLevel + excessLevelOffset) / lowestScale);
        switchesNotAtOrBelow = gainOfDecibels ((excessSwitchLevel + excessLevelOffset) / highestScale);
        drivesAbove = gainOfDecibels ((driveScaleSwitch + excessLevelOffset) / lowestScale);
        drivesNotAtOrBelow = gainOfDecibels ((driveScaleSwitch + excessLevelOffset) / highestScale);
    }
};

/** The band's own gain is weighed against the floor in decibels: rather than take its logarithm
    every sample, it is compared with the gains of the two margins around the floor, worked out
    again only when the floor moves. */
struct FloorGains
{
    double floorDb = std::numeric_limits<double>::quiet_NaN();
    double below = 0.0; // under this gain the band stands belowMargin dB or more below the floor
    double above = 0.0; // over this gain it stands hangMargin dB or more above it

    void setFor (double db) noexcept
    {
        if (db == floorDb)
            return;
        floorDb = db;
        below = gainOfDecibels (db + belowMargin);
        above = gainOfDecibels (db + hangMargin);
    }
};
} // namespace tessaline::levelControl
