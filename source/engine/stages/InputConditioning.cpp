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
        using Quad = DirectFormSectionLanes<LaneQuad>::Coefficients;
        const auto& highPass = InputConditioning::inputHighPass25Hz;
        const auto& lowPass = InputConditioning::frameLowPass19k5Hz;
        const auto highPass12 = Quad::sideBySide (highPass[0], highPass[1]);
        const auto lowPass12 = Quad::sideBySide (lowPass[0], lowPass[1]);
        const auto lowPass34 = Quad::sideBySide (lowPass[2], lowPass[3]);
        const auto lowPass5 = LaneDirectFormSection::Coefficients::of (lowPass[4]);
        const auto controlSmoothers = QuadOnePoleSection::Coefficients::eachLane (
            { InputConditioning::smoother0p65Hz, InputConditioning::smoother1Hz, InputConditioning::smoother0p2Hz, InputConditioning::smoother1Hz });
    } // namespace lanes
} // namespace

void InputConditioning::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (controlSmoothers, highPass, lowPass12, lowPass34, lowPass5, pipeline);
}

void InputConditioning::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestForm (*this, s, context);
}

inline void InputConditioning::run (ChainSignals& s, const StageContext& context) noexcept
{
    const auto& inputs = context.inputs;

    // The three control smoothers run side by side, a lane each. The ramp's target is a constant;
    // the smoother makes it rise once, after construction.
    constexpr double densityLow = 0.1, densityHigh = 2.0;
    constexpr double rampTarget = limitTo (1.0, 0.000316228, 1.0);
    const auto smoothed = controlSmoothers.lowPass (
        LaneQuad::of (LanePair::of (limitTo (inputs.density, densityLow, densityHigh), rampTarget),
                      LanePair::of (inputs.lufsTargetGain / inputs.truePeakGain, 0.0)),
        lanes::controlSmoothers);
    s.densitySmoothed = smoothed.first().lane0();
    s.startupRamp = smoothed.first().lane1();
    s.rampedLufsDrive = s.startupRamp * inputs.lufsDriveGain;
    s.levelTargetRatio = smoothed.second().lane0();

    // About -124 dBFS of noise keeps the filters below out of the denormal range in silence.
    constexpr double noiseScale = 1e-6;
    constexpr double inputNoiseLevel = 0.630957;
    const auto noise = context.noise.inputNoise.value * noiseScale * inputNoiseLevel;

    // Each pair of sections takes the outputs its predecessors gave in the last sample.
    const auto x = lanesOf (s.input) + LanePair::both (noise);
    const auto last12 = LaneQuad::load (pipeline[0]);
    const auto last34 = LaneQuad::load (pipeline[1]);
    const auto last56 = LaneQuad::load (pipeline[2]);
    const auto out12 = highPass.process (LaneQuad::of (x, last12.first()), lanes::highPass12);
    const auto out34 = lowPass12.process (LaneQuad::of (last12.second(), last34.first()), lanes::lowPass12);
    const auto out56 = lowPass34.process (LaneQuad::of (last34.second(), last56.first()), lanes::lowPass34);
    const auto lowPassed = lowPass5.process (last56.second(), lanes::lowPass5);
    out12.store (pipeline[0].lanes);
    out34.store (pipeline[1].lanes);
    out56.store (pipeline[2].lanes);

    // What left the pipeline since the last initialise; earlier samples are played as silence.
    const auto fromThisRun = state.pipelineFill == pipelineDelay;
    state.pipelineFill += fromThisRun ? 0 : 1;

    s.conditionedInput = state.frame.oldest();
    state.frame.push (fromThisRun ? stereoOf (lowPassed) : StereoPair {});
}

} // namespace tessaline
