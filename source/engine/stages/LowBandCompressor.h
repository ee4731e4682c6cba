#pragma once

#include <algorithm>
#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/CrossoverSections.h"
#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/utilities/ModelRate.h"
#include "engine/blocks/filters/OnePoleSection.h"
#include "engine/blocks/filters/SharedFilters.h"
#include "engine/blocks/filters/LaneCrossoverSplits.h"
#include "engine/blocks/lanes/LaneConstants.h"
#include "engine/blocks/filters/LaneSections.h"

namespace tessaline
{
/** The 100 Hz low-band divisor under Tessaline Bass. Owns the bass dither.

    The pair is split at 100 Hz; the low band is divided by a slowly moving divisor that grows while
    the low band is louder than the band above it. The split and the analysis run in both switch
    positions, so the divisor is up to date when the switch is turned on. */
struct LowBandCompressor
{
    static constexpr bool runsInQuads = false;

    /** Everything initialise resets. */
    struct State
    {
        LaneCrossoverPair<FirstOrderSectionLanes> crossover; // 100 Hz, order 2: first-order sections
        double lowDivisor = 0.0;
        double slowLowLevel = 0.0;
    };

    void initialise() noexcept;
    /** One sample, in the form of the chain it is compiled into. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&, RandomSource& bassDither) noexcept { bassDither.draw(); }

    State state;

    /** This sample's target t of the divisor, kept for inspection; nothing reads it back. */
    double divisorTarget = 0.0;

    // Runs on across initialise: the level analysis filters.
    LaneDirectFormSection lowBandHighPass45Hz;
    QuadOnePoleSection levelSmoothers; // the low level 0.33 Hz, the high level 0.33 and 2 Hz, the low peak 2.5 Hz
    OnePoleSection slowLevelInputSmoother; // 2 Hz
};

namespace lowBandCompressorDetail
{
    inline constexpr double crossoverFrequency = 100.0;
    inline constexpr double crossoverOrder = 2.0;

    inline constexpr OnePoleCoefficients smoother0_33Hz { 2.1597983013842977e-05, 0.9999568040339722 };
    inline constexpr OnePoleCoefficients smoother2_5Hz { 0.00016359785019882893, 0.9996728042996023 };
    inline constexpr auto highPass45Hz = DirectFormCoefficients::highPass (0.9958434596340339, -1.991669642365631, 0.9917041961705045);

    /** The 100 Hz point as the split runs it, designed once at program start. */
    inline LaneCrossoverPoint<FirstOrderSectionLanes> crossoverPointOf (double frequency, double order) noexcept
    {
        CrossoverSections design;
        designCrossoverSections (frequency, order, modelRate, design);
        return LaneCrossoverPoint<FirstOrderSectionLanes>::of (design);
    }

    inline const auto crossoverPoint = crossoverPointOf (crossoverFrequency, crossoverOrder);

    // Level analysis: the louder of the mono sum and the (raised) side.
    inline constexpr double sideWeight = 1.35;
    inline constexpr double lowLevelFloor = 1e-05;
    inline constexpr double lowLevelInstant = 0.7;
    inline constexpr double highBandScale = 0.84139;
    inline constexpr double windowHighBandScale = 0.79;
    inline constexpr double highLevelFloor = 0.1;

    // Divisor target
    inline constexpr double divisorBase = 1.1023;
    inline constexpr double lowsLow = 1.0;
    inline constexpr double lowsHigh = 1.5;

    // Slow low level
    inline constexpr double peakScale = 20.0;
    inline constexpr double slowLevelScale = 0.316228;
    inline constexpr double slowLevelRise = 0.1;
    inline constexpr double slowLevelTargetRise = 0.095;
    inline constexpr double slowLevelAttack = 0.0005952; // per sample: a time constant of about 35 ms
    inline constexpr double slowLevelHold = 0.0;
    inline constexpr double slowLevelRelease = 2.778e-06; // per sample: a time constant of about 7.5 s
    inline constexpr double ditherScale = 0.000316228;

    // Divisor
    inline constexpr double divisorRise = 0.1;
    inline constexpr double divisorAttack = 2e-05;      // per sample: a time constant of about 1.04 s
    inline constexpr double divisorRelease = 6.5e-08;   // per sample: a time constant of about 320 s
    inline constexpr double divisorHold = 6.5e-21;      // per sample: in effect held (some 100 million years)
    inline constexpr double slowLevelFloor = 0.00199526; // the slow level less than 10 dB above the present one

    inline constexpr double switchThreshold = 0.5;

    /** Lane by lane, the louder of the mono sum and the raised side of the (left, right) pair. */
    inline LanePair louderOfSumAndSide (LanePair left, LanePair right) noexcept
    {
        return abs (max (laneConstant<LanePair, sideWeight> * (left - right), left + right));
    }
} // namespace lowBandCompressorDetail

inline void LowBandCompressor::run (ChainSignals& s, const StageContext& context) noexcept
{
    using namespace lowBandCompressorDetail;

    const auto& inputs = context.inputs;

    // The 100 Hz split: lo + hi is an all-pass copy of the pair.
    const auto bands = state.crossover.process (LanePair::of (s.levelledPair.left, s.levelledPair.right), crossoverPoint);
    const auto lowBand = bands.first(), highBand = crossoverPoint.polarity * bands.second();

    // Low-band level (after its 45 Hz high-pass) and high-band level side by side: the left
    // channels in one pair, the right channels in the other.
    const auto l45 = lowBandHighPass45Hz.process (lowBand, laneConstant<LaneDirectFormSection::Coefficients, highPass45Hz>);
    auto h = highBand * laneConstant<LanePair, highBandScale>;
    if (inputs.sixtySecondWindow > switchThreshold)
        h = h * laneConstant<LanePair, windowHighBandScale>;
    const auto lefts = LanePair::of (l45.lane0(), h.lane0()), rights = LanePair::of (l45.lane1(), h.lane1());
    const auto levels = max (louderOfSumAndSide (lefts, rights), laneConstantsOf<LanePair, lowLevelFloor, highLevelFloor>);
    const auto a = levels.lane0(), b = levels.lane1();

    // The four smoothers of the levels and the low band's peak at once.
    const auto l45Magnitude = abs (l45);
    const auto smoothed = levelSmoothers.lowPass (LaneQuad::of (levels, LanePair::of (b, std::max (l45Magnitude.lane0(), l45Magnitude.lane1()))),
                                                  // the low level's slow smoother, the high level's slow and fast ones, the low peak's
                                                  laneConstantsOf<QuadOnePoleSection::Coefficients, smoother0_33Hz, smoother0_33Hz, smoother2Hz, smoother2_5Hz>);
    const auto lowAndHighSlow = smoothed.first(), highFastAndPeak = smoothed.second();
    const auto lowLevel = std::max (lowLevelInstant * a, lowAndHighSlow.lane0());
    const auto highLevel = std::max (lowAndHighSlow.lane1(), highFastAndPeak.lane0());

    // Divisor target
    const auto v = limitTo (s.lowsRamped, lowsLow, lowsHigh);
    const auto target = std::max (0.0, divisorBase + std::max (0.0, lowLevel - highLevel) / (v * v));
    divisorTarget = target;

    // Slow low level
    const auto pk = peakScale * highFastAndPeak.lane1();
    {
        const auto w = std::max (0.0, slowLevelScale * pk);
        auto& sll = state.slowLowLevel;
        const auto wSmoothed = slowLevelInputSmoother.lowPass (w, smoother2Hz);
        const auto rate = w - sll > slowLevelRise                     ? slowLevelAttack
                        : std::max (w, wSmoothed) - sll > slowLevelRise ? slowLevelHold
                                                                        : slowLevelRelease;
        const auto slowTarget = w - sll > slowLevelTargetRise ? w : 0.0;
        sll += rate * (ditherScale * context.noise.bassDither.value + slowTarget - sll);
    }

    // The divisor rises towards its target until it is within 0.1 of it, then falls very slowly
    // while programme is present and the low band has not dropped far below its slow level.
    {
        auto& d = state.lowDivisor;
        if (target - d > divisorRise)
            d += divisorAttack * (target - d);
        else
        {
            const auto falling = std::max (state.slowLowLevel, slowLevelFloor) < pk && s.signalPresent > switchThreshold;
            d += (falling ? divisorRelease : divisorHold) * (0.0 - d);
        }
    }

    if (inputs.tessalineBass > switchThreshold)
    {
        const auto divided = lowBand / LanePair::both (state.lowDivisor) + highBand;
        s.bassStageOut = { divided.lane0(), divided.lane1() };
    }
    else
        s.bassStageOut = s.levelledPair;
}
} // namespace tessaline
