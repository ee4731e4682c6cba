#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "engine/ChainSignals.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/utilities/FastMath.h"
#include "engine/blocks/utilities/GainDecibels.h"
#include "engine/blocks/lanes/LaneConstants.h"
#include "engine/blocks/utilities/ModelRate.h"
#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/utilities/DisplayFifo.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/filters/OnePoleSection.h"
#include "engine/blocks/filters/SharedFilters.h"
#include "engine/blocks/utilities/PeriodRemainder.h"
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
    static constexpr bool runsInQuads = true;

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
    void endOfSample (const ChainSignals&, const StageContext&) noexcept
    {
        state.bandCountMemory = state.bandHold[0] + state.bandHold[1] + state.bandHold[2] + state.bandHold[3];
    }

    /** One sample, in the chain's four-lane type Quad. */
    template <typename Quad>
    void run (ChainSignals& s, const StageContext& context, BandLevelControls& levelControls) noexcept;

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

    // The detector updates' inputs, their fixed per-band values set once.
    LevelControlBank::DetectorInputs detectorInputs;

    struct LimiterMeter
    {
        double divisor = std::numeric_limits<double>::quiet_NaN();
        double decibels = 0.0;
    };
    LimiterMeter limiterMeter; // the limiter's meter for the divisor it was last worked out for
};
namespace meterValuesDetail
{
    constexpr double switchOn = 0.5;

    // Gate-modulation flag: a 65 Hz ramp against the weighted level.
    constexpr double pulseFrequency = 65.0;
    constexpr double rampHeight = 4.0;
    constexpr double levelMaximum = 3.8;
    constexpr double gapMinimum = 0.07;
    constexpr double gapMaximum = 0.10025;
    constexpr double gapSwitch = 0.1;

    // Meter analysis signal.
    constexpr double analysisScale = 2.0;
    inline constexpr std::array<DirectFormCoefficients, MeterValues::numEllipticSections> ellipticSections {
        DirectFormCoefficients { 1.15798906084684, 0.997459372505292, 0.775215980077005, 1.65569072289134 },
        DirectFormCoefficients { 1.72322400112759, 0.549603868013237, 0.487193455250003, 1.81731384683604 },
        DirectFormCoefficients { 4.7366552607354, -0.0829264550908583, 0.0947539614467084, 1.97415131350661 },
        DirectFormCoefficients { 0.00949058913665368, 1.20785996687814, 0.936895005372943, 1.57073217498333 },
    };

    // Normaliser: the shared 100 Hz Butterworth high-pass, then a follower.
    constexpr double normaliserInputFloor = 0.01;
    constexpr double normaliserRise = 0.0001;
    constexpr double normaliserAttack = 0.06;   // per sample: a time constant of about 0.34 ms
    constexpr double normaliserRelease = 1e-05; // per sample: a time constant of about 2.1 s

    // Band filter bank: first-order sections from their a1.
    constexpr double a1At100Hz = -0.986994962681551;
    constexpr double a1At400Hz = -0.94896456671488;
    constexpr double a1At800Hz = -0.90040404429784;
    constexpr double a1At1600Hz = -0.809784033195007;
    constexpr double a1At3200Hz = -0.649407593197511;
    constexpr double a1At6400Hz = -0.383864035035416;

    // The sections' coefficients in lanes, set at program start: read from memory by the step.
    inline constexpr DirectFormCascade<1>::Coefficients normaliserHighPass { butterworthHighPass100Hz };

    constexpr std::array<double, MeterValues::numActivityBands> bandWeight { 1.0, 0.79, 0.79, 1.0, 1.0, 1.0, 1.0 };

    /** The band bank's sections, lane by lane: w = b x + p w1, then y = w + sign w1 (sign 1 for a
        low-pass, -1 for a high-pass: the same bits as adding or taking away w1; 0 with b = 1, p = 0
        for a band without a second section, whose input then passes through unchanged). */
    struct BandSectionLanes
    {
        using Lanes = MeterValues::BandBank::Lanes;
        Lanes b {}, p {}, sign {};

        void set (std::size_t lane, const OnePoleCoefficients& c, double s) noexcept
        {
            b[lane] = c.b;
            p[lane] = c.p;
            sign[lane] = s;
        }
    };

    struct BandBankLanes
    {
        BandSectionLanes first, second;
        MeterValues::BandBank::Lanes weight {};

        BandBankLanes() noexcept
        {
            constexpr double lowPass = 1.0, highPass = -1.0;
            using C = OnePoleCoefficients;
            // Band order: above 6.4 kHz, below 100 Hz, then 100-400, 400-800, 800-1600, 1600-3200 and 3200-6400 Hz.
            first.set (0, C::highPassFromA1 (a1At6400Hz), highPass);
            first.set (1, C::lowPassFromA1 (a1At100Hz), lowPass);
            first.set (2, C::highPassFromA1 (a1At100Hz), highPass);
            first.set (3, C::highPassFromA1 (a1At400Hz), highPass);
            first.set (4, C::highPassFromA1 (a1At800Hz), highPass);
            first.set (5, C::highPassFromA1 (a1At1600Hz), highPass);
            first.set (6, C::highPassFromA1 (a1At3200Hz), highPass);
            second.set (0, { 1.0, 0.0 }, 0.0);
            second.set (1, { 1.0, 0.0 }, 0.0);
            second.set (2, C::lowPassFromA1 (a1At400Hz), lowPass);
            second.set (3, C::lowPassFromA1 (a1At800Hz), lowPass);
            second.set (4, C::lowPassFromA1 (a1At1600Hz), lowPass);
            second.set (5, C::lowPassFromA1 (a1At3200Hz), lowPass);
            second.set (6, C::lowPassFromA1 (a1At6400Hz), lowPass);
            std::copy (bandWeight.begin(), bandWeight.end(), weight.begin());
        }
    };
    inline const BandBankLanes bandBankLanes;

    /** Constants the step's four-lane values work with, each in every lane and read from memory as
        an operand (set at program start: the compiler would spread each into a register first). */
    struct ConstantLanes
    {
        using Lanes = std::array<double, 4>;
        Lanes bandLevelFloor, smootherB, smootherP, busyLevel, gainMinimum, gainMaximum, one;
        Lanes tenthsPerDb, largestTenths, wholeNumberShift, half, lessHalf, dbPerTenth;

        ConstantLanes() noexcept;
    };

    /** One section of the band bank in four lanes from lane `from` on. */
    template <typename Quad>
    TESSALINE_LANES_INLINE Quad bandSection (double* w1, const Quad& x, const BandSectionLanes& c, std::size_t from) noexcept
    {
        const auto previous = Quad::load (w1);
        const auto w = Quad::load (&c.b[from]) * x + Quad::load (&c.p[from]) * previous;
        w.store (w1);
        return w + Quad::load (&c.sign[from]) * previous;
    }

    // Band levels: floored, then through the shared 0.2 Hz smoother.
    constexpr double bandLevelFloor = 0.0001;

    // Band activity.
    constexpr double busyLevel = 0.015;
    constexpr double activityMinimum = 0.316228;
    constexpr double activityMaximum = 1.0;
    constexpr double presenceSwitch = 0.0001;
    constexpr double activityRise = 0.0001;
    constexpr double activityRate = 4.5e-05; // per sample: a time constant of about 460 ms

    // Cross-band reference.
    constexpr double lowBandShare = 0.562341;

    // Hold-count rate, its count through the shared 20 Hz smoother.
    constexpr double quarterRate = 0.25;
    constexpr double halfRate = 0.5;
    constexpr double threeQuarterRate = 0.75;
    constexpr double fullRate = 1.0;
    // The hold-count rate before the smoothed count scales it: per sample, time constants of about
    // 21 ms, and 6.9 ms with Gate to Zero.
    constexpr double holdCountRate = 0.001;
    constexpr double holdCountRateGateToZero = 0.003;
    constexpr double holdCountRateMaximum = 0.8;

    // Meter values.
    constexpr double gainMinimum = -0.0001;
    constexpr double gainMaximum = 1.0;
    constexpr double decibelsPerDecade = 20.0;

    // Display rounding: the nearest whole number of tenths by adding and taking away 1.5 2^52.
    constexpr double tenthsPerDb = 10.0;
    constexpr double dbPerTenth = 0.1;
    constexpr double wholeNumberShift = 0x1.8p52;
    constexpr double largestTenths = 0x1p51;

    inline ConstantLanes::ConstantLanes() noexcept
    {
        const auto every = [] (double x) { return Lanes { x, x, x, x }; };
        bandLevelFloor = every (meterValuesDetail::bandLevelFloor);
        smootherB = every (smoother0_2Hz.b);
        smootherP = every (smoother0_2Hz.p);
        busyLevel = every (meterValuesDetail::busyLevel);
        gainMinimum = every (meterValuesDetail::gainMinimum);
        gainMaximum = every (meterValuesDetail::gainMaximum);
        one = every (1.0);
        tenthsPerDb = every (meterValuesDetail::tenthsPerDb);
        largestTenths = every (meterValuesDetail::largestTenths);
        wholeNumberShift = every (meterValuesDetail::wholeNumberShift);
        half = every (0.5);
        lessHalf = every (-0.5);
        dbPerTenth = every (meterValuesDetail::dbPerTenth);
    }
    inline const ConstantLanes constantLanes;

    // Detector updates of the four level controls.
    // Each control's attack per sample is its band rate times the controls' attack scale (0.0005952):
    // time constants of about 350, 100, 78 and 62 ms.
    constexpr std::array<double, 4> bandRate { 0.1, 0.35, 0.45, 0.56 };
    constexpr std::array<double, 4> bandWeightOfControl { 0.12, 0.09, 0.05, 0.07 };
    constexpr std::array<double, 4> bandLevelWeight { 0.89, 1.0, 1.25, 0.82 };
    constexpr double baseHoldRate = 0.00045; // per sample, before each band's share: a time constant of about 46 ms
    constexpr double lowHoldShare = 0.4;
    constexpr double lowsLimitLow = 1.0;
    constexpr double lowsLimitHigh = 2.0;
    constexpr double midHoldShare = 0.45;
    constexpr double presHoldShare = 0.25;
    constexpr double highHoldShare = 0.35;
    constexpr double inverseLowsMinimum = 0.79;
    constexpr double inverseLowsMaximum = 1.2;
    constexpr double upperHoldWeight = 0.89;
    constexpr double freezeFloorDb = -20.0;
    constexpr double gateToZeroFloorDb = 0.0;

    inline StereoPair bandGain (const StereoPair& gainReduction) noexcept
    {
        return { std::max (0.0, 1.0 - gainReduction.left), std::max (0.0, 1.0 - gainReduction.right) };
    }

    /** MeterValues::roundedForDisplay of the values in the lanes of Lanes (a LanePair or a four-lane
        type): the nearest whole number of tenths by adding and taking away 1.5 2^52 (ties to even),
        a tie moved away from zero instead, and a zero given the value's sign. Lanes beyond 2^51
        tenths take the scalar form. */
    template <typename Lanes>
    TESSALINE_LANES_INLINE void roundForDisplay (const double* values, double* rounded) noexcept
    {
        constexpr std::size_t numLanes = sizeof (Lanes) / sizeof (double);
        const auto& k = constantLanes;
        const auto zero = Lanes {};

        const auto tenths = Lanes::load (k.tenthsPerDb.data()) * Lanes::load (values);
        if ((! (abs (tenths) < Lanes::load (k.largestTenths.data()))).any())
        {
            for (std::size_t i = 0; i < numLanes; ++i)
                rounded[i] = MeterValues::roundedForDisplay (values[i]);
            return;
        }

        const auto shift = Lanes::load (k.wholeNumberShift.data());
        const auto nearest = (tenths + shift) - shift;
        const auto half = Lanes::load (k.half.data());
        const auto away = tenths + select (tenths < zero, Lanes::load (k.lessHalf.data()), half);
        const auto whole = select (abs (tenths - nearest) == half, away, nearest);
        const auto signedWhole = select (whole == zero, tenths * zero, whole);
        (signedWhole * Lanes::load (k.dbPerTenth.data())).store (rounded);
    }

    /** Every meter rounded for display: the four band meters in one four-lane value, then the other two. */
    template <typename Quad>
    TESSALINE_LANES_INLINE std::array<double, MeterValues::numMeters> metersForDisplay (const std::array<double, MeterValues::numMeters>& values) noexcept
    {
        static_assert (MeterValues::numMeters == 6);
        std::array<double, MeterValues::numMeters> rounded;
        roundForDisplay<Quad> (&values[0], &rounded[0]);
        roundForDisplay<LanePair> (&values[4], &rounded[4]);
        return rounded;
    }

    /** The four bands' gate flags for each set of gated bands (band 1 the lowest bit). */
    constexpr auto bandGateFlags = []
    {
        std::array<std::array<std::uint8_t, BandLevelControls::numBands>, 1u << BandLevelControls::numBands> flags {};
        for (std::size_t gated = 0; gated < flags.size(); ++gated)
            for (std::size_t band = 0; band < BandLevelControls::numBands; ++band)
                flags[gated][band] = (gated >> band) & 1u;
        return flags;
    }();
    static_assert (std::tuple_size_v<GateFlags> == 1 + BandLevelControls::numBands);

    inline double lowerGain (const StereoPair& gain) noexcept { return std::min (gain.left, gain.right); }

    /** MeterValues::gainDb, inlined into the step. */
    TESSALINE_LANES_INLINE double meterDecibels (double gain) noexcept
    {
        // An idle gain stands at exactly 1, whose logarithm is exactly 0: skip the call.
        const auto limited = limitTo (gain, gainMinimum, gainMaximum);
        if (limited == gainMaximum)
            return 0.0;
        return decibelsPerDecade * log10Fast (limited);
    }

    /** MeterValues::holdCountFactor, inlined into the step. */
    TESSALINE_LANES_INLINE double shareOfHoldRate (double bandCountMemory) noexcept
    {
        // The count held is the whole part of 1 + the memory (a sum of four flags, so 1 to 5).
        constexpr double rateOfCount[] { quarterRate, quarterRate, halfRate, threeQuarterRate };
        const auto count = 1.0 + bandCountMemory;
        return count >= 1.0 && count < 5.0 ? rateOfCount[(std::size_t) count - 1] : fullRate;
    }

    /** The gate-modulation flag where the 65 Hz ramp stands this far into its period. */
    inline double modulationAt (double position, double weightedLevel) noexcept
    {
        const auto u = position * pulseFrequency;
        const auto saw = std::max (rampHeight * u, 0.0);
        const auto level = limitTo (weightedLevel, 0.0, levelMaximum);
        const auto d = limitTo (saw - level, gapMinimum, gapMaximum);
        return d > gapSwitch ? 1.0 : 0.0;
    }
} // namespace meterValuesDetail

template <typename Quad>
void MeterValues::run (ChainSignals& s, const StageContext& context, BandLevelControls& levelControls) noexcept
{
    using namespace meterValuesDetail;

    auto& st = state;
    const auto gateToZero = context.inputs.gateToZero > switchOn;

    const auto modulation = modulationAt (rampPosition.of ((double) context.clock.sampleCounter / modelRate), s.weightedLevel);

    // The programme, low-passed and normalised by its own peak level above 100 Hz; both channels at once.
    const auto analysis = ellipticLowPass.process (LanePair::both (analysisScale) * LanePair::of (s.codecOut.left, s.codecOut.right),
                                                   laneConstant<LaneDirectFormCascade<MeterValues::numEllipticSections>::Coefficients, ellipticSections>);
    const auto highPassed = abs (normaliserHighPass.process (analysis, laneConstant<LaneDirectFormCascade<1>::Coefficients, meterValuesDetail::normaliserHighPass>));

    const auto peak = std::max (std::max (highPassed.lane0(), highPassed.lane1()), normaliserInputFloor);
    if (peak - st.meterNormaliser > normaliserRise)
        st.meterNormaliser += (peak - st.meterNormaliser) * normaliserAttack;
    else
        st.meterNormaliser += (0.0 - st.meterNormaliser) * normaliserRelease;

    // Seven bands of the normalised programme, four bands of a channel at once.
    const auto n = analysis / LanePair::both (st.meterNormaliser);
    const auto& k = bandBankLanes;
    auto& bank = bandBank;
    const Quad channel[2] { Quad::all (n.lane0()), Quad::all (n.lane1()) };

    // How many regions are busy: the band activity factor, held while no programme is present.
    std::array<double, BandBank::numLanes> busy;
    for (std::size_t from = 0; from < BandBank::numLanes; from += 4)
    {
        Quad magnitude[2];
        for (std::size_t c = 0; c < 2; ++c)
        {
            const auto band = bandSection (&bank.first[c][from], channel[c], k.first, from);
            magnitude[c] = abs (bandSection (&bank.second[c][from], band, k.second, from));
        }
        const auto& constants = constantLanes;
        const auto level = max (max (magnitude[0], magnitude[1]), Quad::load (constants.bandLevelFloor.data()));

        const auto previous = Quad::load (&bank.levelSmoothers[from]);
        const auto w = Quad::load (constants.smootherB.data()) * level + Quad::load (constants.smootherP.data()) * previous;
        w.store (&bank.levelSmoothers[from]);
        const auto smoothed = w + previous;
        max (Quad::all (0.0), Quad::load (&k.weight[from]) * smoothed - Quad::load (constants.busyLevel.data())).store (&busy[from]);
    }
    double excess = 0.0;
    for (std::size_t b = 0; b < numActivityBands; ++b)
        excess += busy[b];
    const auto target = limitTo (1.0 - excess, activityMinimum, activityMaximum);
    if (s.levelPresent > presenceSwitch)
    {
        const auto goal = std::max (target - st.bandActivity, 0.0) > activityRise ? target : 0.0;
        st.bandActivity += (goal - st.bandActivity) * activityRate;
    }

    // Cross-band reference from the level controls' activities.
    // The largest of the four, taken in band order (as std::max of the list), both channels at once.
    const auto activityOf = [&s] (std::size_t band) { return LanePair::of (s.levelControlActivity[band].left, s.levelControlActivity[band].right); };
    const auto reference = LanePair::both (st.bandActivity)
                           * max (max (max (LanePair::both (lowBandShare) * activityOf (0), activityOf (1)), activityOf (2)), activityOf (3));

    // Hold-count rate from the number of bands held in the previous sample.
    const auto smoothedCountRate = holdCountSmoother.lowPass (shareOfHoldRate (st.bandCountMemory), smoother20Hz);
    const auto holdRate = limitTo (gateToZero ? holdCountRateGateToZero : holdCountRate, 0.0, holdCountRateMaximum) * smoothedCountRate;

    // The six meters: each band's level-control gain plus its band compressors' gain, the limiter
    // and the leveller. The lower of two compressors' decibels is the decibels of the lower gain, and
    // the sum of two gains' decibels the decibels of their product.
    FourValues ownGain, compressorGain;
    for (std::size_t band = 0; band < ownGain.size(); ++band)
        ownGain[band] = lowerGain (bandGain (s.gainReduction[band]));
    compressorGain = { std::min (lowerGain (s.subCompressorGain), lowerGain (s.bassCompressorGain)), lowerGain (s.midCompressorGain),
                       lowerGain (s.presenceCompressorGain), std::min (lowerGain (s.highCompressorGain), lowerGain (s.brillianceCompressorGain)) };
    const auto limitedGain = [] (const FourValues& gains)
    {
        const auto gain = Quad::load (gains.data());
        const auto top = Quad::load (constantLanes.gainMaximum.data());
        return select (gain > top, top, max (Quad::load (constantLanes.gainMinimum.data()), gain));
    };
    const auto ownLimited = limitedGain (ownGain);
    FourValues bandGains;
    (ownLimited * limitedGain (compressorGain)).store (bandGains.data());
    const auto bandDb = gainDecibelsIn<Quad> (bandGains, gainMinimum, gainMaximum);

    // The limiter's divisor often holds from one sample to the next: its decibels then stand too.
    if (! (s.limiterDivisorMax == limiterMeter.divisor))
        limiterMeter = { s.limiterDivisorMax, meterDecibels (1.0 / s.limiterDivisorMax) };
    const auto limiterDb = limiterMeter.decibels;

    const std::array<double, numMeters> meters {
        bandDb[0],
        bandDb[1],
        bandDb[2],
        bandDb[3],
        limiterDb,
        s.levellerReductionDb,
    };
    st.meterFifos.push (metersForDisplay<Quad> (meters));

    // Gate states and the bands held open.
    const auto held = select (Quad::load (s.bandOpen.data()) != Quad::all (0.0), Quad::load (constantLanes.one.data()), Quad::all (0.0));
    (s.gateOpen != 0.0 ? held : Quad::all (0.0)).store (st.bandHold.data());
    st.gateFlags[0] = s.levelPresent == 0.0 ? 1 : 0;
    const auto gated = Quad::load (s.gateIntermediate.data()) == Quad::all (0.0);
    std::memcpy (&st.gateFlags[1], bandGateFlags[(std::size_t) gated.lanesSet()].data(), BandLevelControls::numBands);

    // The level controls' detector updates, for the next sample's gain step.
    const auto lowsRamped = s.lowsRamped;
    const auto upperHoldRate = limitTo (1.0 / lowsRamped, inverseLowsMinimum, inverseLowsMaximum) * upperHoldWeight * baseHoldRate;
    const std::array<double, 4> bandHoldRate {
        baseHoldRate * lowHoldShare / limitTo (lowsRamped, lowsLimitLow, lowsLimitHigh),
        midHoldShare * baseHoldRate,
        presHoldShare * upperHoldRate,
        highHoldShare * upperHoldRate,
    };

    auto& in = detectorInputs;
    in.levelReference = { s.spreadReference, s.spreadReference };
    reference.store (in.crossBandReference.data());
    in.bandHoldRate = bandHoldRate;
    in.holdValue = st.bandHold;
    ownLimited.store (in.ownGain.data());
    in.bandGate = s.gateValue;
    in.holdCountRate = holdRate;
    in.gateModulation = modulation;
    in.floorDb = gateToZero ? gateToZeroFloorDb : freezeFloorDb;
    in.gateToZero = context.inputs.gateToZero;
    in.density = s.densityControl;
    for (std::size_t band = 0; band < BandLevelControls::numBands; ++band)
    {
        in.band[0][band] = s.levelControlBand[band].left;
        in.band[1][band] = s.levelControlBand[band].right;
    }
    levelControls.bank.detectorUpdate<Quad> (in);
}
} // namespace tessaline
