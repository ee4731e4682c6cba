/*
 * Runs the whole chain for one stereo sample and manages the start and end of the model's life.
 * Each step copies the engine inputs once and builds one stage context from the inputs, the clock,
 * the noise and the feedback. It then runs every stage's step in chain order, followed by every
 * stage's end-of-sample update, also in chain order. Only after both passes does it publish
 * outputs, meters and loudness and advance the clock. initialise must come before the first step,
 * and terminate only after the last one.
 */
#include "engine/ProcessingModel.h"

#include "engine/blocks/lanes/InstructionSet.h"
#include "engine/blocks/lanes/LaneQuad.h"

namespace tessaline
{
void ProcessingModel::initialise() noexcept
{
    // Seeds the noise and zeroes the values handed back between samples, so the first sample's
    // end-of-sample updates start from a known state.
    loudness.initialise();
    noise.seedAll();
    feedback = {};
    levelControls.initialise();

    // Stages start in chain order, matching the order in which step runs them.
    inputConditioning.initialise();
    monoBass.initialise();
    codecStage.initialise();
    gateDetector.initialise();
    bassEqualiserSplit.initialise();
    bandAnalysis.initialise();
    bandGates.initialise();
    bandLevelControlGain.initialise();
    bandDrive.initialise();
    codecBandLimit.initialise();
    lowBandCompressors.initialise();
    loudnessLeveller.initialise();
    lowBandCompressor.initialise();
    lowFrequencyClippers.initialise();
    levellerDisplay.initialise();
    peakLimiter.initialise();
    levellerWidth.initialise();
    presenceBrilliance.initialise();
    levelControlBands.initialise();
    meterValues.initialise();

    // Gives bandActivity the meter stage's value before any step runs, so a read straight after
    // initialise sees a defined value.
    bandActivity = meterValues.bandActivity();
}

void ProcessingModel::step (const TunableParameters& parameters) noexcept
{
#if TESSALINE_WIDE_FORMS
    // The wide form is taken only when it was compiled in and is enabled at run time; otherwise
    // the baseline form runs. The ProcessingModel.h comment says both forms run the same template.
    if (wideFormsEnabled())
        return stepInWideForm (parameters);
#endif
    stepInBaselineForm (parameters);
}

#if TESSALINE_WIDE_FORMS
TESSALINE_WIDE_FORM void ProcessingModel::stepInWideForm (const TunableParameters& parameters) noexcept
{
    stepIn<WideQuad> (parameters);
}
#endif

TESSALINE_BASELINE_FORM void ProcessingModel::stepInBaselineForm (const TunableParameters& parameters) noexcept
{
    stepIn<BaselineQuad> (parameters);
}

template <typename Quad>
void ProcessingModel::stepIn (const TunableParameters& parameters) noexcept
{
    // Copies all inputs once, so a parameter written mid-sample cannot give two stages different
    // values for the same sample.
    inputs.copyFrom (parameters);
    signals.input = { inputLeft, inputRight };

    const StageContext context { inputs, clock, noise, feedback };

    runStage<Quad> (inputConditioning, signals, context);
    runStage<Quad> (monoBass, signals, context);
    runStage<Quad> (codecStage, signals, context);
    runStage<Quad> (gateDetector, signals, context);
    runStage<Quad> (bassEqualiserSplit, signals, context);
    runStage<Quad> (bandAnalysis, signals, context);
    runStage<Quad> (bandGates, signals, context);
    // The gain step and the meter stage share the same level controls, which is why the gain step
    // must run first.
    runStage<Quad> (bandLevelControlGain, signals, context, levelControls);
    runStage<Quad> (bandDrive, signals, context);
    runStage<Quad> (codecBandLimit, signals, context);
    runStage<Quad> (lowBandCompressors, signals, context);
    runStage<Quad> (loudnessLeveller, signals, context);
    runStage<Quad> (lowBandCompressor, signals, context);
    runStage<Quad> (lowFrequencyClippers, signals, context);
    runStage<Quad> (levellerDisplay, signals, context);
    runStage<Quad> (peakLimiter, signals, context);
    runStage<Quad> (levellerWidth, signals, context);
    runStage<Quad> (presenceBrilliance, signals, context);
    runStage<Quad> (levelControlBands, signals, context);
    runStage<Quad> (meterValues, signals, context, levelControls);

    // After every read of this sample, every stage's end of sample in chain order.
    endOfSample (context);

    // Publication reads the state left after the end-of-sample pass, so the published values
    // belong to this sample.
    outputLeft = signals.output.left;
    outputRight = signals.output.right;
    gateFlags = meterValues.gateFlags();
    bandActivity = meterValues.bandActivity();

    // The loudness stage measures the chain's final output, not its input.
    loudness.step (signals.output, inputs);

    // Meter and display pairs are taken only on samples where the toggle is 0. Because the toggle
    // is read before clock.advance below, this uses the current sample's clock.
    if (clock.twoSampleToggle == 0)
    {
        meterValues.takeMeterPairs (meterPairs);
        loudness.takeDisplayPairs (momentaryPair, shortTermPair);
    }

    integratedDisplay = loudness.integratedDisplayValue();
    // Advances the clock last, so every stage and every reader above saw the same counter values.
    clock.advance();
}

void ProcessingModel::endOfSample (const StageContext& context) noexcept
{
    // Lines, memories, noise draws and what goes back up the chain.
    inputConditioning.endOfSample (signals, context, noise.inputNoise);
    monoBass.endOfSample (signals, context);
    codecStage.endOfSample (signals, context);
    gateDetector.endOfSample (signals, context);
    bassEqualiserSplit.endOfSample (signals, context);
    bandAnalysis.endOfSample (signals, context, feedback.bandAnalysis);
    bandGates.endOfSample (signals, context, feedback.bandGates);
    bandLevelControlGain.endOfSample (signals, context);
    bandDrive.endOfSample (signals, context, noise.bandClipperDither, noise.overloadDither);
    codecBandLimit.endOfSample (signals, context);
    lowBandCompressors.endOfSample (signals, context, feedback.lowBandCompressors);
    loudnessLeveller.endOfSample (signals, context, noise.levellerDither);
    lowBandCompressor.endOfSample (signals, context, noise.bassDither);
    lowFrequencyClippers.endOfSample (signals, context, noise.clipperDither);
    levellerDisplay.endOfSample (signals, context);
    peakLimiter.endOfSample (signals, context);
    levellerWidth.endOfSample (signals, context, feedback.levellerWidth);
    presenceBrilliance.endOfSample (signals, context, feedback.presenceBrilliance);
    levelControlBands.endOfSample (signals, context, feedback.levelControlBands);
    meterValues.endOfSample (signals, context);
}

void ProcessingModel::terminate() noexcept
{
    // Only the loudness stage and five of the chain stages are ended here. The others have nothing
    // to mark.
    loudness.terminate();
    codecStage.release();
    gateDetector.release();
    bassEqualiserSplit.terminate();
    bandAnalysis.terminate();
    bandGates.terminate();
}
} // namespace tessaline
