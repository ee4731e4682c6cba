#pragma once

// How to write a stage
// --------------------
// A stage is a struct in source/engine/stages/ with this shape:
//
//     struct MyStage
//     {
//         static constexpr bool runsInQuads = true; // false where run is not a template (see below)
//
//         void initialise() noexcept { state = {}; /* then set up embedded objects */ }
//
//         template <typename Quad>
//         void run (ChainSignals& s, const StageContext& context) noexcept;
//         void endOfSample (const ChainSignals& s, const StageContext& context, /* what it hands on */) noexcept;
//
//         struct State { ... };  // everything initialise resets, with its start values as initialisers
//         State state;
//         // Below, apart and named: what keeps running across initialise (fixed-coefficient filter
//         // sections, smoothers, followers the stage leaves alone). Zero at construction only.
//     };
//
// - run is the stage's one per-sample entry. The model's chain calls it once per sample, in chain
//   order, compiled into the chain's one function for each form (see blocks/lanes/InstructionSet.h): the
//   stage never asks which form runs. A stage that works four lanes at a time writes run as a template
//   over the form's four-lane type Quad (BaselineQuad, two lane pairs, or WideQuad, one 32-byte vector:
//   blocks/lanes/LaneQuad.h) and says so with runsInQuads = true; a stage that does not writes a plain run and
//   runsInQuads = false. runStage (below) calls run as runsInQuads says, so a run whose signature does
//   not match fails to compile. Define run in the header (inline), so that the chain can take it in;
//   a rarely taken path (a redesign) goes into the .cpp, marked TESSALINE_OUT_OF_LINE.
// - run reads the signals earlier stages wrote this sample, the context (engine inputs, clock, current
//   noise values, last sample's feedback) and its own state, and writes only its own ChainSignals
//   fields. Every ChainSignals field has exactly one writer, named beside it; a stage that needs a
//   value nobody writes yet adds a field here, with its writer.
// - endOfSample runs after every stage's run, again in chain order. It advances the stage's own delay
//   lines and one-sample memories, draws the noise sources it owns and writes its own part of
//   ChainFeedback. It reads ChainSignals (final for the sample by then) and its own state; it never reads
//   context.feedback, which other stages are rewriting at that point. Extra arguments are exactly what
//   it hands on: its ChainFeedback part and/or its noise sources. Every stage has one, empty if need be.
// - A value that an earlier stage reads in the next sample goes into ChainFeedback, in the part named
//   after the stage that writes it; the model resets all of ChainFeedback to zero in initialise.
//   Earlier stages read it in run as context.feedback.<writer>.<field>.
// - Noise: ChainNoise belongs to the model (seeded together in initialise); any stage may read a
//   source's current value through context.noise, and only its owner draws it, in endOfSample.
// - The four per-band level controls are one BandLevelControls object owned by the model and handed
//   as an extra run argument to the stages that run them (gain step, detector updates).
// - Publishing: a stage that shows something keeps its own display queue and offers a take... call;
//   the model takes from it after the step. No stage writes into the model's slots.
// - initialise resets exactly what the stage's description says it resets, by assigning State; what
//   keeps running stays outside State. Stage numbers never appear in code: the order of the calls in
//   ProcessingModel::stepIn is the chain order.
// - Tests: tests/engine/stages/<Stage>Test.cpp, driving the stage alone through StageHarness
//   (tests/engine/stages/StageTestSupport.h): set harness.signals / inputs / feedback, call
//   harness.step() (run, in the form a test::FormForScope chose) and harness.endOfSample (...), then
//   harness.nextSample().

#include <array>
#include <cstdint>
#include <initializer_list>

#include "engine/EngineInputs.h"
#include "engine/blocks/utilities/RandomSource.h"

namespace tessaline
{
/** A left/right pair of samples. */
struct StereoPair
{
    double left = 0.0;
    double right = 0.0;
};

inline StereoPair operator+ (StereoPair a, StereoPair b) noexcept { return { a.left + b.left, a.right + b.right }; }

/** The counters that make the model's sub-rates. All three advance at the end of every step and
    are left alone by initialise. */
struct FrameClock
{
    static constexpr std::uint16_t frameLength = 1024;

    std::uint32_t sampleCounter = 0;   // wraps modulo 2^32; the chain reads it as time
    std::uint16_t twoSampleToggle = 0; // 0 on samples 0, 2, 4 ...: the publication samples
    std::uint16_t frameCounter = 0;    // 0 .. 1023: the frame stage runs when it is 0

    void advance() noexcept
    {
        ++sampleCounter;
        twoSampleToggle = twoSampleToggle + 1 > 1 ? 0 : (std::uint16_t) (twoSampleToggle + 1);
        frameCounter = frameCounter + 1 > frameLength - 1 ? 0 : (std::uint16_t) (frameCounter + 1);
    }
};

/** The chain's six noise sources. Each value is drawn at the end of a sample and used in the next one;
    initialise seeds them all alike and draws the value the first sample uses. Every stage may read a
    value; only the owner named beside a source draws it, in its endOfSample. */
struct ChainNoise
{
    RandomSource inputNoise;        // InputConditioning; also read by CodecStage
    RandomSource bandClipperDither; // BandDrive (its clipper)
    RandomSource overloadDither;    // BandDrive (its bass-overload follower)
    RandomSource levellerDither;    // LoudnessLeveller
    RandomSource bassDither;        // LowBandCompressor
    RandomSource clipperDither;     // LowFrequencyClippers

    void seedAll() noexcept
    {
        constexpr double seedParameter = 0.0;

        for (auto* source : { &inputNoise, &bandClipperDither, &overloadDither,
                              &levellerDither, &bassDither, &clipperDither })
            source->seed (seedParameter);
    }
};

/** What one sample hands from stage to stage, in chain order: values of the current sample only.
    Each field has exactly one writer, the stage named above it, which writes it in its step before
    any later stage of the same sample reads it. Pairs are left/right, band arrays lowest band first. */
struct ChainSignals
{
    /** The model's input pair, copied in at the start of the step. */
    StereoPair input;

    // InputConditioning
    StereoPair conditionedInput; // played back 1024 samples late
    double densitySmoothed = 0.0;
    double startupRamp = 0.0;
    double rampedLufsDrive = 0.0;
    double levelTargetRatio = 0.0;

    // MonoBass
    StereoPair l2r2; // L2, R2

    // CodecStage
    StereoPair codecOut;
    double gateReference = 0.0;

    // GateDetector
    double levelPresent = 0.0;
    double signalPresent = 0.0;
    double gateHold = 0.0;
    double gateOpen = 0.0; // the unsmoothed open value

    // BassEqualiserSplit
    double densityControl = 0.0;
    double detailRamped = 0.0;
    double lowsRamped = 0.0;
    StereoPair lowShelved;     // Z: the bass equaliser's low shelf output
    StereoPair peak90Out;      // P90: after the 90 Hz peak of the bass equaliser
    StereoPair crossoverALow;  // A_low
    StereoPair crossoverAHigh; // A_high
    StereoPair crossoverBHigh; // B_high: A_low above 0.45 fA
    std::array<StereoPair, 5> firstSplit {}; // B1 .. B5

    // BandAnalysis
    StereoPair detailSum;
    std::array<StereoPair, 4> q {}; // Q1 .. Q4 as split; the driven band 1 is drivenQ1
    double crossoverFrequencyA = 0.0; // fa, rounded
    double crossoverFrequencyB = 0.0; // fb, rounded

    // BandGates
    std::array<double, 4> gateValue {};        // G1 .. G4
    std::array<double, 4> bandOpen {};         // open1 .. open4
    std::array<double, 4> gateIntermediate {}; // p1 .. p4
    double band2Gain = 0.0;                    // the value applied to Q2 in this sample

    // BandLevelControlGain
    std::array<StereoPair, 4> gainReduction {};        // GR of controls 1 .. 4
    std::array<StereoPair, 4> levelControlActivity {}; // activity A of controls 1 .. 4

    // BandDrive
    double driveSum = 0.0;
    double highsFactor = 0.0;
    StereoPair drivenQ1;  // Q1', which every later reader of band 1 takes
    StereoPair bandGain1; // max(0, 1 - GR) of control 1
    StereoPair p;         // P: clipped band 1 recombined with the delayed upper bands

    // CodecBandLimit
    int codecIndex = 0;
    StereoPair bandLimited; // Z
    std::array<StereoPair, 5> secondSplit {};

    // LowBandCompressors
    StereoPair subBand;
    StereoPair bassBand;
    StereoPair bandReference;
    double spreadReference = 0.0;
    double pulseRamp = 0.0;
    double pulseScale = 0.0;
    StereoPair bandGain2; // max(0, 1 - GR) of controls 2 .. 4
    StereoPair bandGain3;
    StereoPair bandGain4;
    StereoPair subCompressorGain { 1.0, 1.0 }; // g = 1 / (1 + K); unity until the stage writes it
    StereoPair bassCompressorGain { 1.0, 1.0 };
    StereoPair recombinedPair; // Y
    StereoPair levellerInput;

    // LoudnessLeveller
    StereoPair levelledPair;
    StereoPair levellerNormalisedPair; // the detector pair over its envelope, for the width analysis
    double levellerReduction = 0.0;    // max(0, K), for the reduction display
    double stereoSpread = 0.0;
    double ituFactor = 0.0;

    // LowBandCompressor
    StereoPair bassStageOut;

    // LowFrequencyClippers
    StereoPair limiterInput;

    // LevellerDisplay
    double levellerReductionDb = 0.0;

    // PeakLimiter
    StereoPair output;
    double limiterDivisorMax = 1.0;

    // LevellerWidth: nothing for this sample (its width follower goes to ChainFeedback)

    // PresenceBrilliance
    StereoPair midCompressorGain { 1.0, 1.0 }; // unity until the stage writes them
    StereoPair presenceCompressorGain { 1.0, 1.0 };
    StereoPair highCompressorGain { 1.0, 1.0 };
    StereoPair brillianceCompressorGain { 1.0, 1.0 };
    double bassScale = 0.0;
    StereoPair enhanceReturn; // this sample's value; the main path gets it through enhanceReturnDelay

    // LevelControlBands
    StereoPair a;                                  // A
    std::array<StereoPair, 4> levelControlBand {}; // X1 .. X4
    double weightedLevel = 0.0;

    // MeterValues: nothing for later stages; the meters and gate states are taken by the model
};

/** Values a later stage hands to an earlier one for the next sample, grouped by the stage that writes
    them (in its endOfSample); earlier stages read them in step through context.feedback. The model's
    initialise sets every field to its starting value: zero, or a gain of 1. */
struct ChainFeedback
{
    struct FromBandAnalysis // read by BassEqualiserSplit
    {
        double crossoverControlA = 0.0;
        double crossoverControl1 = 0.0;
        double crossoverControl2 = 0.0;
        double bassEqGain = 1.0; // the bass equaliser's gain as a factor, 1 flat
        double bassBoost = 0.0;
    };

    struct FromBandGates // read by BandAnalysis (the four-band split frequencies)
    {
        double splitControlA = 0.0;
        double splitControlB = 0.0;
        double splitControlC = 0.0;
    };

    struct FromLowBandCompressors // read by BandDrive
    {
        StereoPair scaledRecombinedPair; // O = 0.01258 x recombinedPair
    };

    struct FromLevellerWidth // read by LoudnessLeveller
    {
        double widthFollower = 0.0;
    };

    struct FromPresenceBrilliance // read by LowBandCompressors
    {
        StereoPair enhanceReturnDelayed; // the oldest pair of enhanceReturnDelay, after this sample's advance
    };

    // Read by BandDrive, which pushes the head its 226-sample line takes from these at the start of
    // its step and then reads the oldest of the 226: the head formed 226 samples earlier.
    struct FromLevelControlBands
    {
        StereoPair a;  // A
        StereoPair x3; // X3
        StereoPair x4; // X4
    };

    FromBandAnalysis bandAnalysis;
    FromBandGates bandGates;
    FromLowBandCompressors lowBandCompressors;
    FromLevellerWidth levellerWidth;
    FromPresenceBrilliance presenceBrilliance;
    FromLevelControlBands levelControlBands;
};

/** What every stage's step may read besides the signals: all read-only. */
struct StageContext
{
    const EngineInputs& inputs;
    const FrameClock& clock;
    const ChainNoise& noise;       // values drawn at the end of the previous sample
    const ChainFeedback& feedback; // written at the end of the previous sample
};

/** One sample of a stage in the form whose four-lane type is Quad: its run, a template over Quad where
    the stage says so (runsInQuads). A run that does not match what the stage says fails to compile. */
template <typename Quad, typename Stage, typename... Arguments>
inline void runStage (Stage& stage, ChainSignals& s, const StageContext& context, Arguments&... arguments) noexcept
{
    if constexpr (Stage::runsInQuads)
        stage.template run<Quad> (s, context, arguments...);
    else
        stage.run (s, context, arguments...);
}
} // namespace tessaline
