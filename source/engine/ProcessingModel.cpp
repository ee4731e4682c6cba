#include "engine/ProcessingModel.h"

namespace tessaline
{
void ProcessingModel::initialise() noexcept
{
    loudness.initialise();
    noise.seedAll();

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

    bandActivity = 0.0;
}

void ProcessingModel::step (const TunableParameters& parameters) noexcept
{
    inputs.copyFrom (parameters);
    signals.input = { inputLeft, inputRight };

    inputConditioning.step (signals, inputs, clock, noise);
    monoBass.step (signals, inputs);
    codecStage.step (signals, inputs, noise);
    gateDetector.step (signals, inputs);
    bassEqualiserSplit.step (signals, inputs);
    bandAnalysis.step (signals, inputs);
    bandGates.step (signals, inputs);
    bandLevelControlGain.step (signals, inputs);
    bandDrive.step (signals, inputs, noise);
    codecBandLimit.step (signals, inputs);
    lowBandCompressors.step (signals, inputs, clock);
    loudnessLeveller.step (signals, inputs, noise);
    lowBandCompressor.step (signals, inputs, noise);
    lowFrequencyClippers.step (signals, inputs, noise);
    levellerDisplay.step (signals, inputs);
    peakLimiter.step (signals, inputs);
    levellerWidth.step (signals, inputs, noise);
    presenceBrilliance.step (signals, inputs);
    levelControlBands.step (signals, inputs);
    meterValues.step (signals, inputs, clock, noise, bandActivity, gateFlags);

    outputLeft = signals.output.left;
    outputRight = signals.output.right;

    loudness.step (signals.output, inputs);

    if (clock.twoSampleToggle == 0)
    {
        meterValues.takeMeterPairs (meterPairs);
        loudness.takeDisplayPairs (momentaryPair, shortTermPair);
    }

    integratedDisplay = loudness.integratedDisplayValue();
    clock.advance();
}

void ProcessingModel::terminate() noexcept
{
    loudness.terminate();
}
} // namespace tessaline
