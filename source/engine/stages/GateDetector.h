#pragma once

#include "engine/ChainSignals.h"
#include "engine/blocks/KWeightingFilter.h"
#include "engine/blocks/LaneSections.h"
#include "engine/blocks/OnePoleSection.h"

namespace tessaline
{
/** A side chain: the K-weighted programme level (taken from codecOut, so with the codec stage's tilt)
    against the Freeze Gate Threshold, giving levelPresent, signalPresent and gateHold. Nothing of it
    reaches the audio directly. */
struct GateDetector
{
    static constexpr OnePoleCoefficients smoother0p1Hz { 6.5449418585279e-06, 0.999986910116283 };
    static constexpr OnePoleCoefficients highPass50Hz { 0.996738170321296, 0.993476340642592 };
    // The low-pass form (y = w + w1) needs the positive feedback coefficient: this is the bilinear
    // first-order low-pass at 5 kHz with unity gain at DC.
    static constexpr OnePoleCoefficients lowPass5kHz { 0.253427286984348, 0.493145426031304 };
    static constexpr OnePoleCoefficients smoother500Hz { 0.0316988960039693, 0.936602207992062 };
    static constexpr OnePoleCoefficients smoother10Hz { 0.000654070474767538, 0.998691859050465 };

    static constexpr double presentAbove = 0.1; // of the level relative to the gate reference
    static constexpr double holdLow = 0.4, holdHigh = 1.0;
    static constexpr double holdRiseLimit = 208.33;    // per sample: in effect none
    static constexpr double holdFallLimit = -1.875e-07; // per sample: 0.009 per second

    /** Everything initialise resets. */
    struct State
    {
        double presenceFollower = 0.0;
        double gateHold = 0.0;
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;

    /** The step itself; step runs it compiled for AVX where the processor has it. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&) noexcept {}

    /** Marks the K-weighting filter released; frees nothing. */
    void release() noexcept;

    State state;

    // Set up again by every initialise (which clears its states).
    KWeightingFilter kWeighting;

    // Runs on across initialise, from zero at construction only.
    OnePoleSection slowRamp;
    LaneOnePoleSection highPass; // both channels side by side, left in lane 0
    LaneOnePoleSection lowPass;
    OnePoleSection levelSmoother;
    OnePoleSection openSmoother;
};
} // namespace tessaline
