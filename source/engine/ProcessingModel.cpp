#include "engine/ProcessingModel.h"

namespace tessaline
{
void ProcessingModel::initialise() noexcept
{
    loudness.initialise();
    noise.seedAll();
    feedback = {};
    levelControls.initialise();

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

    bandActivity = meterValues.bandActivity();
}

void ProcessingModel::step (const TunableParameters& parameters) noexcept
{
    inputs.copyFrom (parameters);
    signals.input = { inputLeft, inputRight };

    const StageContext context { inputs, clock, noise, feedback };

    inputConditioning.step (signals, context);
    monoBass.step (signals, context);
    codecStage.step (signals, context);
    gateDetector.step (signals, context);
    bassEqualiserSplit.step (signals, context);
    bandAnalysis.step (signals, context);
    bandGates.step (signals, context);
    bandLevelControlGain.step (signals, context, levelControls);
    bandDrive.step (signals, context);
    codecBandLimit.step (signals, context);
    lowBandCompressors.step (signals, context);
    loudnessLeveller.step (signals, context);
    lowBandCompressor.step (signals, context);
    lowFrequencyClippers.step (signals, context);
    levellerDisplay.step (signals, context);
    peakLimiter.step (signals, context);
    levellerWidth.step (signals, context);
    presenceBrilliance.step (signals, context);
    levelControlBands.step (signals, context);
    meterValues.step (signals, context, levelControls);

    // After every read of this sample, every stage's end of sample in chain order.
    endOfSample (context);

    outputLeft = signals.output.left;
    outputRight = signals.output.right;
    gateFlags = meterValues.gateFlags();
    bandActivity = meterValues.bandActivity();

    loudness.step (signals.output, inputs);

    if (clock.twoSampleToggle == 0)
    {
        meterValues.takeMeterPairs (meterPairs);
        loudness.takeDisplayPairs (momentaryPair, shortTermPair);
    }

    integratedDisplay = loudness.integratedDisplayValue();
    clock.advance();
}

void ProcessingModel::endOfSample (const StageContext& context) noexcept
{
    // Lines, memories, noise draws and what goes back up the chain. A function of its own, so that
    // the step does not keep every stage's address from its step call to its end-of-sample call.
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
    loudness.terminate();
    codecStage.release();
    gateDetector.release();
    bassEqualiserSplit.terminate();
    bandAnalysis.terminate();
    bandGates.terminate();
}
} // namespace tessaline
