#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "engine/ChainSignals.h"
#include "engine/blocks/BandQuad.h"
#include "engine/blocks/DirectFormSection.h"
#include "engine/blocks/DisplayFifo.h"
#include "engine/blocks/LaneQuad.h"
#include "engine/blocks/LaneSections.h"
#include "engine/blocks/OnePoleSection.h"
#include "engine/blocks/PeriodRemainder.h"
#include "engine/stages/BandLevelControls.h"

namespace tessaline
{
/** The six gain-reduction meters, in publication order. */
enum class Meter : int
{
    low,
    mid,
    pres,
    high,
    lim,
    luGainReduction
};

/** Flag 0: no programme level. Flags 1 .. 4: band 1 .. 4 gated while programme is present. */
using GateFlags = std::array<std::uint8_t, 5>;

/** The last stretch of the chain: gate-modulation flag, band activity, the six meter values and their
    publication queues, the gate-state flags and the level controls' detector updates. The model takes
    the meter pairs, the gate flags and the band activity factor from here after the step. */
struct MeterValues
{
    static constexpr int numMeters = 6;
    static constexpr std::size_t numEllipticSections = 4;
    static constexpr std::size_t numActivityBands = 7;

    /** Everything initialise resets; the queues are then primed with their two zeros. */
    struct State
    {
        DisplayQueues<numMeters> meterFifos {};
        double meterNormaliser = 0.0;
        double bandActivity = 0.0;
        double bandCountMemory = 0.0;
        GateFlags gateFlags {};
        std::array<double, BandLevelControls::numBands> bandHold {}; // h1 .. h4 of this sample
    };

    MeterValues() noexcept;

    void initialise() noexcept;
    /** Runs in its wide form where the processor allows it (see BandQuad.h), with the same results. */
    void step (ChainSignals& s, const StageContext& context, BandLevelControls& levelControls) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&) noexcept
    {
        state.bandCountMemory = state.bandHold[0] + state.bandHold[1] + state.bandHold[2] + state.bandHold[3];
    }

    /** The step within the model's chain: its form taken without asking again (the chain runs in
        four-lane AVX only where the processor has AVX2, see InstructionSet.cpp, and in its baseline
        form only while the AVX forms are off). */
    template <typename Quad>
    void run (ChainSignals& s, const StageContext& context, BandLevelControls& levelControls) noexcept
    {
#if defined(TESSALINE_WIDE_BAND_QUAD)
        if constexpr (std::is_same_v<Quad, LaneQuad>)
            return runInWideForm (s, context, levelControls);
#endif
        runInPlainForm (s, context, levelControls);
    }

    /** Takes the two oldest values of each meter's queue, older first (publication samples only). */
    void takeMeterPairs (std::array<DisplayPair, numMeters>& meterPairs) noexcept;

    const GateFlags& gateFlags() const noexcept { return state.gateFlags; }
    double bandActivity() const noexcept { return state.bandActivity; }

    /** 1 while the 65 Hz ramp stands more than 0.1 above the weighted level. */
    static double gateModulation (std::uint32_t sampleCounter, double weightedLevel) noexcept;

    /** The share of the hold rate for the number of bands held in the previous sample. */
    static double holdCountFactor (double bandCountMemory) noexcept;

    /** A gain as the meters show it: 20 log10 of the gain limited to [-0.0001, 1]. */
    static double gainDb (double gain) noexcept;

    /** A meter value rounded to 0.1 dB, halves away from zero. */
    static double roundedForDisplay (double valueDb) noexcept
    {
        // std::round without the library call: the whole part towards zero, one further out from a
        // half on, and the value's sign kept (a tiny reduction shows as -0.0).
        constexpr double tenthsPerDb = 10.0;
        constexpr double dbPerTenth = 0.1;
        constexpr double integralFrom = 0x1p52;
        const auto tenths = tenthsPerDb * valueDb;
        if (! (std::fabs (tenths) < integralFrom))
            return std::round (tenths) * dbPerTenth;

        const auto whole = (double) (std::int64_t) tenths;
        const auto rounded = std::fabs (tenths - whole) >= 0.5 ? whole + (tenths < 0.0 ? -1.0 : 1.0) : whole;
        return std::copysign (rounded, tenths) * dbPerTenth;
    }

    /** Every meter's value rounded for display at once, the same to the bit as one by one. */
    static std::array<double, numMeters> roundedForDisplay (const std::array<double, numMeters>& valuesDb) noexcept;

    State state;

    // Runs on across initialise: the analysis filters (both channels side by side) and smoothers.
    LaneDirectFormCascade<numEllipticSections> ellipticLowPass;
    LaneDirectFormCascade<1> normaliserHighPass;
    /** The seven-band filter bank: each band's first section and, where it has one, its second,
        then its level smoother (0.2 Hz). One lane per band and channel, so that four bands of a
        channel move in one vector operation; the eighth lane is spare and stays at 0. */
    struct BandBank
    {
        static constexpr std::size_t numLanes = 8;
        using Lanes = std::array<double, numLanes>;

        std::array<Lanes, 2> first {};  // [channel][band]
        std::array<Lanes, 2> second {}; // [channel][band]; the single-section bands pass through
        Lanes levelSmoothers {};        // [band]
    };
    BandBank bandBank;
    OnePoleSection holdCountSmoother; // 20 Hz

private:
    PeriodRemainder rampPosition; // of the 65 Hz ramp within its period

    /** The step's arithmetic, compiled into runInPlainForm and runInWideForm, each with its own four-lane form. */
    template <typename Quad>
    void runIn (ChainSignals& s, const StageContext& context, BandLevelControls& levelControls) noexcept;
    void runInPlainForm (ChainSignals& s, const StageContext& context, BandLevelControls& levelControls) noexcept;
#if defined(TESSALINE_WIDE_BAND_QUAD)
    TESSALINE_WIDE_FORM void runInWideForm (ChainSignals& s, const StageContext& context, BandLevelControls& levelControls) noexcept;
#endif

    // The detector updates' inputs, their fixed per-band values set once.
    LevelControlBank::DetectorInputs detectorInputs;

    struct LimiterMeter
    {
        double divisor = std::numeric_limits<double>::quiet_NaN();
        double decibels = 0.0;
    };
    LimiterMeter limiterMeter; // the limiter's meter for the divisor it was last worked out for
};
} // namespace tessaline
