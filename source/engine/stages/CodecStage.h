#pragma once

#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/AllPassSections.h"
#include "engine/blocks/BiquadSection.h"
#include "engine/blocks/CrossoverFilter.h"
#include "engine/blocks/DelayLine.h"
#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/FoldedGainCascade.h"
#include "engine/blocks/LaneCrossoverSplits.h"
#include "engine/blocks/LaneSections.h"
#include "engine/blocks/OnePoleSection.h"
#include "engine/blocks/ParametricEqFilter.h"
#include "engine/blocks/ShelvingFilter.h"

namespace tessaline
{
/** The tilt signal and, with a codec chosen, the 750-sample look-ahead dynamic low-pass steered by
    its high-frequency detector. Reads the input noise through the context.

    The detector runs every sample whatever the codec choice, so switching a codec on finds it
    already settled; only the last step chooses between the tilt signal and the low-passed line.
    Both channels run side by side in the lanes of one vector, each with its own arithmetic. */
struct CodecStage
{
    static constexpr std::size_t lookAhead = 750;
    static constexpr std::size_t numAllPasses = 14;

    // First-order high-pass at 10 kHz: the tilt and the two detector emphases.
    static constexpr OnePoleCoefficients highPass10kHz { 0.565826248793698, 0.131652497587396 };

    // Level envelope: 2nd-order Butterworth high-pass at 170 Hz, then an 8 Hz smoother.
    static constexpr DirectFormCoefficients levelHighPass170Hz =
        DirectFormCoefficients::highPass (0.984387933782528, -1.96853211609978, 0.96901961903033);
    static constexpr OnePoleCoefficients smoother8Hz { 0.000523324811192075, 0.998953350377616 };

    // High-frequency weighting.
    static constexpr DirectFormCoefficients weightingHighPass350Hz =
        DirectFormCoefficients::highPass (0.968122978730185, -1.9352295547067, 0.937262360214047);
    static constexpr double shelfCutoffHz = 3500.0, shelfGainDb = 5.0, shelfSlope = 1.0;
    static constexpr double presencePeakHz = 5500.0, presencePeakBandwidthHz = 2000.0, presencePeakGainDb = 5.4;
    static constexpr double airPeakHz = 17500.0, airPeakBandwidthHz = 2800.0, airPeakGainDb = 20.0;

    // 6th-order elliptic low-pass at 25 Hz (transposed direct form II); T minus its output keeps
    // what lies above its stopband edge (60 dB down from about 37 Hz).
    static constexpr std::array<SectionCoefficients, 3> ellipticLowPass25Hz {
        SectionCoefficients { { 0.00099742650487488, -0.0019945763274228, 0.00099742650487488 }, { 1.0, -1.996966921746864, 0.9969703848303482 } },
        SectionCoefficients { { 1.0, -1.9999582534324, 0.999999999999999 }, { 1.0, -1.998230761471499, 0.9982385159591015 } },
        SectionCoefficients { { 1.0, -1.99997504089545, 0.9999999999999999 }, { 1.0, -1.999468743777663, 0.9994796034101068 } }
    };

    static constexpr double detectorCrossoverLowHz = 1500.0, detectorCrossoverHighHz = 5000.0, detectorCrossoverOrder = 2.0;

    // 10th-order elliptic low-pass: flat to 14.5 kHz (0.15 dB ripple), 80 dB down from 15.51 kHz.
    static constexpr DirectFormCascade<5>::Coefficients ellipticLowPass14k5Hz {
        DirectFormCoefficients { 0.973644782380342, 0.546084673439848, 0.887189587800324, 0.979439315807506 },
        DirectFormCoefficients { 1.08509631245542, 0.312812140864676, 0.74089816694136, 1.18206521222534 },
        DirectFormCoefficients { 1.29922645542158, -0.122158664265487, 0.482100795618428, 1.54355950162882 },
        DirectFormCoefficients { 2.88164634225001, -0.626891721413543, 0.185101135056754, 1.93133964219041 },
        DirectFormCoefficients { 0.0064443476471549, 0.646931673769063, 0.968502431581275, 0.896638994387034 }
    };

    // Detector value filters: Butterworth sections (Q 0.7071) and the 2 Hz smoother.
    static constexpr DirectFormCoefficients detectorHighPass800Hz =
        DirectFormCoefficients::highPass (0.928623777856504, -1.85214648539594, 0.862348626030081);
    static constexpr double butterworth10kHzA1 = -0.30756635979221, butterworth10kHzA2 = 0.188345160884045;
    static constexpr DirectFormCoefficients detectorLowPass10kHz =
        DirectFormCoefficients::lowPass (0.220194700272959, butterworth10kHzA1, butterworth10kHzA2);
    static constexpr DirectFormCoefficients detectorHighPass10kHz =
        DirectFormCoefficients::highPass (0.373977880169064, butterworth10kHzA1, butterworth10kHzA2);
    static constexpr OnePoleCoefficients smoother2Hz { 0.000130882562159797, 0.99973823487568 };
    static constexpr OnePoleCoefficients highPass100Hz { 0.993497481340776, 0.986994962681551 };

    /** Keeps the divisor of the weighted detector signal away from 0. The divisor starts from 0 at
        initialise and, with the threshold at its lowest, could stay there or decay to it; normal
        programme keeps it far above (1.389e-05 after the first sample, rising from there). */
    static constexpr double agcDivisorFloor = 1e-10;

    /** Everything initialise resets. */
    struct State
    {
        double levelEnvelope = 0.0;
        double agcDivisor = 0.0;
        LanePair hfDetectorLevel = LanePair::both (0.0); // I
        double attackIndicator = 0.0;                     // r
        LanePair lowPass1 = LanePair::both (0.0), lowPass2 = LanePair::both (0.0); // s1, s2 of the two-pole low-pass
        DelayLine<LanePair, lookAhead> lookAheadLine;
        FirstOrderAllPassChain<LanePair, numAllPasses> allPasses {};
        // The sections of the three weighting objects (cleared by their set-up) and the 25 Hz
        // elliptic (cleared on the first step after initialise).
        UnitLeadTransposedSectionLanes<LanePair> weightingShelf, presencePeak, airPeak; // their gains in the high-pass
        std::array<UnitEndsTransposedSectionLanes<LanePair>, 3> ellipticLowPass25Hz {}; // their gains taken first
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;

    /** The step itself; step runs it compiled for AVX where the processor has it. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&) noexcept {}

    /** Marks the embedded filter objects released; frees nothing. */
    void release() noexcept;

    State state;

    // Embedded filter objects, set up again by every initialise. Their values are constants, so
    // each designs once at set-up and the step runs that design itself.
    ShelvingFilter weightingShelf;
    ParametricEqFilter presencePeak, airPeak;
    CrossoverFilter<2> detectorBands;
    LaneThreeBandSplit detectorSplit;

    /** The objects' sections as the step runs them, their gains taken in the weighting's high-pass
        beside the level envelope's. */
    struct Sections
    {
        DirectFormSectionLanes<LaneQuad>::Coefficients levelAndWeightingHighPass;
        UnitLeadTransposedSectionLanes<LanePair>::Coefficients weightingShelf, presencePeak, airPeak;
    };
    Sections sections {};

    // Runs on across initialise, from zero at construction only; both channels in the lanes.
    struct RunningFilters
    {
        LaneOnePoleSection tiltHighPass;
        DirectFormSectionLanes<LaneQuad> levelAndWeightingHighPass; // 170 Hz on L2/R2 beside 350 Hz on 2 X + n
        LaneOnePoleSection emphasisHighPassT, emphasisHighPassV;
        FoldedGainCascade<LanePair, 5> ellipticLowPass; // with the band limit's gain
        DirectFormSectionLanes<LaneQuad> detectorHighPasses; // 800 Hz beside 10 kHz, both on the peak
        LaneDirectFormSection bandLowPass;
        LaneOnePoleSection peakSmoother;
        LaneOnePoleSection detectorHighPass;
    };
    RunningFilters running;
    OnePoleSection envelopeSmoother;
};
} // namespace tessaline
