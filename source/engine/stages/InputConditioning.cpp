#include "engine/stages/InputConditioning.h"

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/NonFiniteStates.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
namespace
{
    // The input filters' coefficients in both lanes, kept in memory for the lane operations to read.
    namespace lanes
    {
        const auto inputHighPass25Hz = LaneDirectFormCascade<2>::of (InputConditioning::inputHighPass25Hz);
        const auto frameLowPass19k5Hz = LaneDirectFormCascade<5>::of (InputConditioning::frameLowPass19k5Hz);
    } // namespace lanes
} // namespace

void InputConditioning::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (densitySmoother, startupSmoother, targetRatioSmoother, highPass, lowPass);
}

void InputConditioning::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestForm (*this, s, context);
}

inline void InputConditioning::run (ChainSignals& s, const StageContext& context) noexcept
{
    const auto& inputs = context.inputs;

    constexpr double densityLow = 0.1, densityHigh = 2.0;
    s.densitySmoothed = densitySmoother.lowPass (limitTo (inputs.density, densityLow, densityHigh), smoother0p65Hz);

    // The ramp's target is a constant; the smoother makes it rise once, after construction.
    constexpr double rampTarget = limitTo (1.0, 0.000316228, 1.0);
    s.startupRamp = startupSmoother.lowPass (rampTarget, smoother1Hz);
    s.rampedLufsDrive = s.startupRamp * inputs.lufsDriveGain;

    s.levelTargetRatio = targetRatioSmoother.lowPass (inputs.lufsTargetGain / inputs.truePeakGain, smoother0p2Hz);

    // About -124 dBFS of noise keeps the filters below out of the denormal range in silence.
    constexpr double noiseScale = 1e-6;
    constexpr double inputNoiseLevel = 0.630957;
    const auto noise = context.noise.inputNoise.value * noiseScale * inputNoiseLevel;

    const auto lowPassed = lowPass.process (highPass.process (lanesOf (s.input) + LanePair::both (noise), lanes::inputHighPass25Hz), lanes::frameLowPass19k5Hz);

    s.conditionedInput = state.frame.oldest();
    state.frame.push (stereoOf (lowPassed));
}

void InputConditioning::endOfSample (const ChainSignals&, const StageContext&, RandomSource& inputNoise) noexcept
{
    inputNoise.draw();
}
} // namespace tessaline
