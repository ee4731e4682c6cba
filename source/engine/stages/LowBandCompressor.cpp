#include "engine/stages/LowBandCompressor.h"

#include "engine/blocks/ModelRate.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/CrossoverCascade.h"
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
    constexpr DirectFormCoefficients highPass45Hz
        = DirectFormCoefficients::highPass (0.9958434596340339, -1.991669642365631, 0.9917041961705045);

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

    bool isIdentity (const std::array<double, 3>& numerator, const std::array<double, 3>& denominator) noexcept
    {
        return numerator == identitySection && denominator == identitySection;
    }

    /** One cascade of the crossover in place; identity slots pass the pair unchanged and are skipped. */
    void runCascade (const CascadeCoefficients& numerators, const CascadeCoefficients& denominators, double& left,
                     double& right, StereoCascadeState& state) noexcept
    {
        for (size_t k = 0; k < numerators.size(); ++k)
            if (! isIdentity (numerators[k], denominators[k]))
                stereoBiquadStep (numerators[k], denominators[k], left, right, state[k], left, right, state[k]);
    }

    double louderOfSumAndSide (double left, double right) noexcept
    {
        return std::abs (std::max (sideWeight * (left - right), left + right));
    }
} // namespace

void LowBandCompressor::initialise() noexcept
{
    state = {};
    state.crossover.configure ({ crossoverFrequency }, { crossoverOrder }, modelRate);
    clearNonFiniteStates (lowBandHighPass45Hz, lowLevelSmoother, highLevelSmootherSlow, highLevelSmootherFast,
                          lowPeakSmoother, slowLevelInputSmoother);
}

void LowBandCompressor::step (ChainSignals& s, const StageContext& context) noexcept
{
    const auto& inputs = context.inputs;

    // The 100 Hz split: lo + hi is an all-pass copy of the pair.
    state.crossover.update();
    const auto& sections = state.crossover.sections[0];
    StereoPair lo = s.levelledPair, hi = s.levelledPair;
    runCascade (sections.lowNumerators, sections.lowDenominators, lo.left, lo.right, state.crossover.states[0]);
    runCascade (sections.highNumerators, sections.highDenominators, hi.left, hi.right, state.crossover.states[1]);
    hi = { hi.left * sections.polarity, hi.right * sections.polarity };

    // Low-band level
    const auto l45Left = lowBandHighPass45Hz[0].process (lo.left, highPass45Hz);
    const auto l45Right = lowBandHighPass45Hz[1].process (lo.right, highPass45Hz);
    const auto a = std::max (louderOfSumAndSide (l45Left, l45Right), lowLevelFloor);
    const auto lowLevel = std::max (lowLevelInstant * a, lowLevelSmoother.lowPass (a, smoother0_33Hz));

    // High-band level
    auto hLeft = hi.left * highBandScale, hRight = hi.right * highBandScale;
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
        s.bassStageOut = { lo.left / state.lowDivisor + hi.left, lo.right / state.lowDivisor + hi.right };
    else
        s.bassStageOut = s.levelledPair;
}

void LowBandCompressor::endOfSample (const ChainSignals&, const StageContext&, RandomSource& bassDither) noexcept
{
    bassDither.draw();
}
} // namespace tessaline
