#include "engine/stages/LowBandCompressor.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/CrossoverSections.h"
#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/ModelRate.h"
#include "engine/blocks/NonFiniteStates.h"

namespace tessaline
{
namespace
{
    constexpr double crossoverFrequency = 100.0;
    constexpr double crossoverOrder = 2.0;

    constexpr OnePoleCoefficients smoother0_33Hz { 2.1597983013842977e-05, 0.9999568040339722 };
    constexpr OnePoleCoefficients smoother2Hz { 0.00013088256215979698, 0.9997382348756805 };
    constexpr OnePoleCoefficients smoother2_5Hz { 0.00016359785019882893, 0.9996728042996023 };
    const auto highPass45Hz = LaneDirectFormSection::Coefficients::of (
        DirectFormCoefficients::highPass (0.9958434596340339, -1.991669642365631, 0.9917041961705045));

    /** The 100 Hz point as the split runs it, designed once at program start. */
    LaneCrossoverPoint<FirstOrderSectionLanes> crossoverPointOf (double frequency, double order) noexcept
    {
        CrossoverSections design;
        designCrossoverSections (frequency, order, modelRate, design);
        return LaneCrossoverPoint<FirstOrderSectionLanes>::of (design);
    }

    const auto crossoverPoint = crossoverPointOf (crossoverFrequency, crossoverOrder);

    // Level analysis: the louder of the mono sum and the (raised) side.
    constexpr double sideWeight = 1.35;
    constexpr double lowLevelFloor = 1e-05;
    constexpr double lowLevelInstant = 0.7;
    constexpr double highBandScale = 0.84139;
    constexpr double windowHighBandScale = 0.79;
    constexpr double highLevelFloor = 0.1;

    // Divisor target
    constexpr double divisorBase = 1.1023;
    constexpr double lowsLow = 1.0;
    constexpr double lowsHigh = 1.5;

    // Slow low level
    constexpr double peakScale = 20.0;
    constexpr double slowLevelScale = 0.316228;
    constexpr double slowLevelRise = 0.1;
    constexpr double slowLevelTargetRise = 0.095;
    constexpr double slowLevelAttack = 0.0005952; // 35 ms
    constexpr double slowLevelHold = 0.0;
    constexpr double slowLevelRelease = 2.778e-06; // 7.5 s
    constexpr double ditherScale = 0.000316228;

    // Divisor
    constexpr double divisorRise = 0.1;
    constexpr double divisorAttack = 2e-05;      // 1.04 s
    constexpr double divisorRelease = 6.5e-08;   // about 320 s
    constexpr double divisorHold = 6.5e-21;
    constexpr double slowLevelFloor = 0.00199526; // the slow level less than 10 dB above the present one

    constexpr double switchThreshold = 0.5;

    double louderOfSumAndSide (double left, double right) noexcept
    {
        return std::abs (std::max (sideWeight * (left - right), left + right));
    }
} // namespace

void LowBandCompressor::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (lowBandHighPass45Hz, lowLevelSmoother, highLevelSmootherSlow, highLevelSmootherFast,
                          lowPeakSmoother, slowLevelInputSmoother);
}

void LowBandCompressor::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestForm (*this, s, context);
}

inline void LowBandCompressor::run (ChainSignals& s, const StageContext& context) noexcept
{
    const auto& inputs = context.inputs;

    // The 100 Hz split: lo + hi is an all-pass copy of the pair.
    const auto bands = state.crossover.process (LanePair::of (s.levelledPair.left, s.levelledPair.right), crossoverPoint);
    const auto lowBand = bands.first(), highBand = crossoverPoint.polarity * bands.second();
    const double lo[2] { lowBand.lane0(), lowBand.lane1() }, hi[2] { highBand.lane0(), highBand.lane1() };

    // Low-band level
    const auto l45 = lowBandHighPass45Hz.process (lowBand, highPass45Hz);
    const auto l45Left = l45.lane0(), l45Right = l45.lane1();
    const auto a = std::max (louderOfSumAndSide (l45Left, l45Right), lowLevelFloor);
    const auto lowLevel = std::max (lowLevelInstant * a, lowLevelSmoother.lowPass (a, smoother0_33Hz));

    // High-band level
    auto hLeft = hi[0] * highBandScale, hRight = hi[1] * highBandScale;
    if (inputs.sixtySecondWindow > switchThreshold)
    {
        hLeft *= windowHighBandScale;
        hRight *= windowHighBandScale;
    }
    const auto b = std::max (louderOfSumAndSide (hLeft, hRight), highLevelFloor);
    const auto highLevel = std::max (highLevelSmootherSlow.lowPass (b, smoother0_33Hz), highLevelSmootherFast.lowPass (b, smoother2Hz));

    // Divisor target
    const auto v = limitTo (s.lowsRamped, lowsLow, lowsHigh);
    const auto target = std::max (0.0, divisorBase + std::max (0.0, lowLevel - highLevel) / (v * v));
    divisorTarget = target;

    // Slow low level
    const auto pk = peakScale * lowPeakSmoother.lowPass (std::max (std::abs (l45Left), std::abs (l45Right)), smoother2_5Hz);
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
        s.bassStageOut = { lo[0] / state.lowDivisor + hi[0], lo[1] / state.lowDivisor + hi[1] };
    else
        s.bassStageOut = s.levelledPair;
}

void LowBandCompressor::endOfSample (const ChainSignals&, const StageContext&, RandomSource& bassDither) noexcept
{
    bassDither.draw();
}
} // namespace tessaline
