#include "engine/ProcessingModel.h"

#include <type_traits>
#include <utility>

#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/LaneQuad.h"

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

namespace
{
    /** How the model calls a stage in one instruction set's form of the chain: its run, where the
        stage has one the model can call (a template over the four-lane type gets `Quad`), otherwise its
        step, which picks its own form. */
    template <typename Quad>
    struct StageCalls
    {
        template <typename Stage, typename... Arguments>
        static void step (Stage& stage, Arguments&... arguments) noexcept
        {
            if constexpr (runsInQuads<Stage, Arguments...> (0))
                stage.template run<Quad> (arguments...);
            else if constexpr (hasRun<Stage, Arguments...> (0))
                stage.run (arguments...);
            else
                stage.step (arguments...);
        }

    private:
        template <typename Stage, typename... Arguments>
        static constexpr auto runsInQuads (int) -> decltype (std::declval<Stage&>().template run<Quad> (std::declval<Arguments&>()...), bool())
        {
            return true;
        }
        template <typename Stage, typename... Arguments>
        static constexpr bool runsInQuads (...)
        {
            return false;
        }
        template <typename Stage, typename... Arguments>
        static constexpr auto hasRun (int) -> decltype (std::declval<Stage&>().run (std::declval<Arguments&>()...), bool())
        {
            return true;
        }
        template <typename Stage, typename... Arguments>
        static constexpr bool hasRun (...)
        {
            return false;
        }
    };

    // The baseline form runs four-lane stages as lane pairs (which compare and select without coming
    // apart in baseline code); the AVX form in four lanes per operation. Both give the same results.
    using BaselineCalls = StageCalls<SplitLaneQuad>;
#if TESSALINE_AVX_FORMS
    using AvxCalls = StageCalls<LaneQuad>;
#endif
} // namespace

void ProcessingModel::step (const TunableParameters& parameters) noexcept
{
#if TESSALINE_AVX_FORMS
    if (avxFormsEnabled())
        return stepWithAvx (parameters);
#endif
    stepInBaseline (parameters);
}

#if TESSALINE_AVX_FORMS
TESSALINE_AVX_FORM void ProcessingModel::stepWithAvx (const TunableParameters& parameters) noexcept
{
    stepIn<AvxCalls> (parameters);
}
#endif

TESSALINE_FLATTEN void ProcessingModel::stepInBaseline (const TunableParameters& parameters) noexcept
{
    stepIn<BaselineCalls> (parameters);
}

template <typename Calls>
void ProcessingModel::stepIn (const TunableParameters& parameters) noexcept
{
    inputs.copyFrom (parameters);
    signals.input = { inputLeft, inputRight };

    const StageContext context { inputs, clock, noise, feedback };

    Calls::step (inputConditioning, signals, context);
    Calls::step (monoBass, signals, context);
    Calls::step (codecStage, signals, context);
    Calls::step (gateDetector, signals, context);
    Calls::step (bassEqualiserSplit, signals, context);
    Calls::step (bandAnalysis, signals, context);
    Calls::step (bandGates, signals, context);
    Calls::step (bandLevelControlGain, signals, context, levelControls);
    Calls::step (bandDrive, signals, context);
    Calls::step (codecBandLimit, signals, context);
    Calls::step (lowBandCompressors, signals, context);
    Calls::step (loudnessLeveller, signals, context);
    Calls::step (lowBandCompressor, signals, context);
    Calls::step (lowFrequencyClippers, signals, context);
    Calls::step (levellerDisplay, signals, context);
    Calls::step (peakLimiter, signals, context);
    Calls::step (levellerWidth, signals, context);
    Calls::step (presenceBrilliance, signals, context);
    Calls::step (levelControlBands, signals, context);
    Calls::step (meterValues, signals, context, levelControls);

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
    loudness.terminate();
    codecStage.release();
    gateDetector.release();
    bassEqualiserSplit.terminate();
    bandAnalysis.terminate();
    bandGates.terminate();
}
} // namespace tessaline
