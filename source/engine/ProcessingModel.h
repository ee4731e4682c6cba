#pragma once

// The whole audio algorithm as one per-sample stereo processor: a single block of plain data in
// double precision with three operations. The wrapper writes the input pair, calls step, and reads
// the output pair and the published meter, gate and loudness slots back.

#include <array>
#include <cstdint>

#include "engine/ChainSignals.h"
#include "engine/EngineInputs.h"
#include "engine/TunableParameters.h"
#include "engine/blocks/utilities/DisplayFifo.h"
#include "engine/loudness/LoudnessStage.h"
#include "engine/stages/BandAnalysis.h"
#include "engine/stages/BandDrive.h"
#include "engine/stages/BandGates.h"
#include "engine/stages/BandLevelControls.h"
#include "engine/stages/BandLevelControlGain.h"
#include "engine/stages/BassEqualiserSplit.h"
#include "engine/stages/CodecBandLimit.h"
#include "engine/stages/CodecStage.h"
#include "engine/stages/GateDetector.h"
#include "engine/stages/InputConditioning.h"
#include "engine/stages/LevelControlBands.h"
#include "engine/stages/LevellerDisplay.h"
#include "engine/stages/LevellerWidth.h"
#include "engine/stages/LoudnessLeveller.h"
#include "engine/stages/LowBandCompressor.h"
#include "engine/stages/LowBandCompressors.h"
#include "engine/stages/LowFrequencyClippers.h"
#include "engine/stages/MeterValues.h"
#include "engine/stages/MonoBass.h"
#include "engine/stages/PeakLimiter.h"
#include "engine/stages/PresenceBrilliance.h"

namespace tessaline
{
struct ProcessingModel
{
    static constexpr int numMeters = MeterValues::numMeters;
    static constexpr int numGates = (int) std::tuple_size<GateFlags>::value;

    /** Sets the start state: everything but the fixed filter sections and the counters. Runs after
        construction and again on every prepare, on the live block; a fixed section whose state is no
        longer finite is cleared then. */
    void initialise() noexcept;

    /** One sample: input copies, the chain's steps and then its end-of-sample updates (both in chain
        order), the loudness stage, publication, counters. */
    void step (const TunableParameters& parameters) noexcept;

    /** Marks every embedded object released; frees nothing. */
    void terminate() noexcept;

    //==============================================================================================
    // Interface slots
    double inputLeft = 0.0;
    double inputRight = 0.0;
    std::array<DisplayPair, numMeters> meterPairs {}; // LOW, MID, PRES, HIGH, LIM, LU G/R in dB
    double bandActivity = 0.0;                        // taken from the meter stage; read by no one outside
    GateFlags gateFlags {};                           // taken from the meter stage every sample
    double outputLeft = 0.0;
    double outputRight = 0.0;
    DisplayPair momentaryPair;  // LUFS
    DisplayPair shortTermPair;  // LUFS
    double integratedDisplay = 0.0; // LUFS

    //==============================================================================================
    // Input copies, counters, noise, the signals of the current sample and what the chain hands back
    // to the next one
    EngineInputs inputs;
    FrameClock clock;
    ChainNoise noise;
    ChainSignals signals;
    ChainFeedback feedback;

    /** The four per-band level controls, run by the gain step and by the meter stage. */
    BandLevelControls levelControls;

    //==============================================================================================
    // Stages, in chain order, then the loudness stage
    InputConditioning inputConditioning;
    MonoBass monoBass;
    CodecStage codecStage;
    GateDetector gateDetector;
    BassEqualiserSplit bassEqualiserSplit;
    BandAnalysis bandAnalysis;
    BandGates bandGates;
    BandLevelControlGain bandLevelControlGain;
    BandDrive bandDrive;
    CodecBandLimit codecBandLimit;
    LowBandCompressors lowBandCompressors;
    LoudnessLeveller loudnessLeveller;
    LowBandCompressor lowBandCompressor;
    LowFrequencyClippers lowFrequencyClippers;
    LevellerDisplay levellerDisplay;
    PeakLimiter peakLimiter;
    LevellerWidth levellerWidth;
    PresenceBrilliance presenceBrilliance;
    LevelControlBands levelControlBands;
    MeterValues meterValues;

    LoudnessStage loudness;

private:
    // The whole chain is compiled into one function for each form (see InstructionSet.h): the
    // stages' calls, prologues and epilogues then cost nothing, and every stage's state is reached
    // from the model's own address.
    void stepInWideForm (const TunableParameters& parameters) noexcept;
    void stepInBaselineForm (const TunableParameters& parameters) noexcept;

    /** One sample in the form whose four-lane type is Quad. */
    template <typename Quad>
    void stepIn (const TunableParameters& parameters) noexcept;

    /** The second half of a step: every stage's endOfSample, in chain order. */
    void endOfSample (const StageContext& context) noexcept;
};
} // namespace tessaline
