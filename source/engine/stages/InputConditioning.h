#pragma once

#include "engine/ChainSignals.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/DelayLine.h"
#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/lanes/LaneConstants.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/filters/OnePoleSection.h"
#include "engine/blocks/filters/SharedFilters.h"
#include "engine/stages/StereoLanes.h"

#include <array>

namespace tessaline
{
/** Control smoothers, the input noise, the 25 Hz input high-pass and the 19.5 kHz frame low-pass that
    plays the input back one frame (1024 samples) late. Owns the input noise.

    The filters run sample by sample and a line supplies the rest of the frame's delay: the same
    numbers as collecting whole frames and filtering them at once, with the cost spread evenly, and a
    re-prepare at any position restarts the line cleanly, so the delay is 1024 samples after every
    initialise.

    The seven sections run as a pipeline: in each sample every section takes the output its
    predecessor gave one sample earlier, so that two sections share each four-lane step. Each section
    still sees exactly its input sequence, six samples of the frame's delay later for the last one. */
struct InputConditioning
{
    static constexpr bool runsInQuads = false;

    static constexpr std::size_t frameDelay = FrameClock::frameLength; // 1024 samples: about 21 ms
    static constexpr std::size_t pipelineDelay = 6; // one sample per section after the first

    // Smoothers (bilinear one-pole low-passes, unity at DC): its own at 0.65 Hz, the shared 1 Hz and 0.2 Hz.
    static constexpr OnePoleCoefficients smoother0p65Hz { 4.25405907641754e-05, 0.999914918818472 };

    // 4th-order Butterworth high-pass at 25 Hz as two sections (Q 1.30656, then 0.54120).
    static constexpr DirectFormCascade<2>::Coefficients inputHighPass25Hz {
        DirectFormCoefficients::highPass (0.998746566040561, -1.99748778418014, 0.997498479982108),
        DirectFormCoefficients::highPass (0.996983060760773, -1.99396078306345, 0.993971459979645)
    };

    // 10th-order elliptic low-pass: flat to 19.5 kHz (0.1 dB ripple), 85 dB down from 20.22 kHz.
    static constexpr DirectFormCascade<5>::Coefficients frameLowPass19k5Hz {
        DirectFormCoefficients { 1.12779527725403, 1.57329772425292, 0.918603082097948, 1.78776905429154 },
        DirectFormCoefficients { 1.45284430598268, 1.3977751488279, 0.802928007211024, 1.84199034290344 },
        DirectFormCoefficients { 2.27209625627468, 0.99654433657433, 0.546414677081961, 1.92137015468202 },
        DirectFormCoefficients { 6.97104201093577, 0.313144490242533, 0.112041513438766, 1.98937272911607 },
        DirectFormCoefficients { 0.0065363798492461, 1.65138914069425, 0.977619846111405, 1.76281597509461 }
    };

    /** Everything initialise resets: the frame's playback line, and how many samples since then
        have left the pipeline (the ones before the reset are played as silence, as the line's are). */
    struct State
    {
        DelayLine<StereoPair, frameDelay - pipelineDelay> frame;
        std::size_t pipelineFill = 0;
    };

    void initialise() noexcept;
    /** One sample, in the form of the chain it is compiled into. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&, RandomSource& inputNoise) noexcept { inputNoise.draw(); }

    State state;

    // Runs on across initialise, from zero at construction only.
    QuadOnePoleSection controlSmoothers; // Density, the start-up ramp, the target ratio; the last lane idle
    // Both channels side by side, left first: the two high-pass sections, the first four low-pass
    // sections two by two, the last one on its own; and the outputs the pairs gave in the last sample.
    DirectFormSectionLanes<LaneQuad> highPass;
    DirectFormSectionLanes<LaneQuad> lowPass12;
    DirectFormSectionLanes<LaneQuad> lowPass34;
    LaneDirectFormSection lowPass5;
    std::array<LaneQuadValues, 3> pipeline {};
};

inline void InputConditioning::run (ChainSignals& s, const StageContext& context) noexcept
{
    using QuadSections = DirectFormSectionLanes<LaneQuad>::Coefficients;
    const auto& inputs = context.inputs;

    // The three control smoothers run side by side, a lane each. The ramp's target is a constant;
    // the smoother makes it rise once, after construction.
    constexpr double densityLow = 0.1, densityHigh = 2.0;
    constexpr double rampTarget = limitTo (1.0, 0.000316228, 1.0);
    const auto smoothed = controlSmoothers.lowPass (
        LaneQuad::of (LanePair::of (limitTo (inputs.density, densityLow, densityHigh), rampTarget),
                      LanePair::of (inputs.lufsTargetGain / inputs.truePeakGain, 0.0)),
        laneConstantsOf<QuadOnePoleSection::Coefficients, smoother0p65Hz, smoother1Hz, smoother0_2Hz, smoother1Hz>);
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
    const auto out12 = highPass.process (LaneQuad::of (x, last12.first()),
                                         laneConstantsSideBySide<QuadSections, elementOf<inputHighPass25Hz, 0>, elementOf<inputHighPass25Hz, 1>>);
    const auto out34 = lowPass12.process (LaneQuad::of (last12.second(), last34.first()),
                                          laneConstantsSideBySide<QuadSections, elementOf<frameLowPass19k5Hz, 0>, elementOf<frameLowPass19k5Hz, 1>>);
    const auto out56 = lowPass34.process (LaneQuad::of (last34.second(), last56.first()),
                                          laneConstantsSideBySide<QuadSections, elementOf<frameLowPass19k5Hz, 2>, elementOf<frameLowPass19k5Hz, 3>>);
    const auto lowPassed = lowPass5.process (last56.second(), laneConstant<LaneDirectFormSection::Coefficients, elementOf<frameLowPass19k5Hz, 4>>);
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
