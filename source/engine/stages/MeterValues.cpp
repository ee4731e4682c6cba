#include "engine/stages/MeterValues.h"

#include "engine/blocks/ModelRate.h"

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/NonFiniteStates.h"

#include <algorithm>
#include <cmath>

namespace tessaline
{
namespace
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
    constexpr std::array<DirectFormCoefficients, MeterValues::numEllipticSections> ellipticSections {
        DirectFormCoefficients { 1.15798906084684, 0.997459372505292, 0.775215980077005, 1.65569072289134 },
        DirectFormCoefficients { 1.72322400112759, 0.549603868013237, 0.487193455250003, 1.81731384683604 },
        DirectFormCoefficients { 4.7366552607354, -0.0829264550908583, 0.0947539614467084, 1.97415131350661 },
        DirectFormCoefficients { 0.00949058913665368, 1.20785996687814, 0.936895005372943, 1.57073217498333 },
    };

    // Normaliser.
    constexpr auto normaliserHighPassCoefficients =
        DirectFormCoefficients::highPass (0.990786697940427, -1.98148850914457, 0.981658282617134);
    constexpr double normaliserInputFloor = 0.01;
    constexpr double normaliserRise = 0.0001;
    constexpr double normaliserAttack = 0.06;
    constexpr double normaliserRelease = 1e-05;

    // Band filter bank: first-order sections from their a1.
    constexpr double a1At100Hz = -0.986994962681551;
    constexpr double a1At400Hz = -0.94896456671488;
    constexpr double a1At800Hz = -0.90040404429784;
    constexpr double a1At1600Hz = -0.809784033195007;
    constexpr double a1At3200Hz = -0.649407593197511;
    constexpr double a1At6400Hz = -0.383864035035416;

    constexpr std::array<double, MeterValues::numActivityBands> bandWeight { 1.0, 0.79, 0.79, 1.0, 1.0, 1.0, 1.0 };
    constexpr double bandLevelFloor = 0.0001;
    constexpr OnePoleCoefficients smoother02Hz { 1.30897980456494e-05, 0.999973820403909 };

    // Band activity.
    constexpr double busyLevel = 0.015;
    constexpr double activityMinimum = 0.316228;
    constexpr double activityMaximum = 1.0;
    constexpr double presenceSwitch = 0.0001;
    constexpr double activityRise = 0.0001;
    constexpr double activityRate = 4.5e-05;

    // Cross-band reference.
    constexpr double lowBandShare = 0.562341;

    // Hold-count rate.
    constexpr OnePoleCoefficients smoother20Hz { 0.00130728645169884, 0.997385427096602 };
    constexpr double quarterRate = 0.25;
    constexpr double halfRate = 0.5;
    constexpr double threeQuarterRate = 0.75;
    constexpr double fullRate = 1.0;
    constexpr double holdCountRate = 0.001;
    constexpr double holdCountRateGateToZero = 0.003;
    constexpr double holdCountRateMaximum = 0.8;

    // Meter values.
    constexpr double gainMinimum = -0.0001;
    constexpr double gainMaximum = 1.0;
    constexpr double decibelsPerDecade = 20.0;
    constexpr double tenthsPerDb = 10.0;
    constexpr double dbPerTenth = 0.1;

    // Detector updates of the four level controls.
    constexpr std::array<double, 4> bandRate { 0.1, 0.35, 0.45, 0.56 };
    constexpr std::array<double, 4> bandWeightOfControl { 0.12, 0.09, 0.05, 0.07 };
    constexpr std::array<double, 4> bandLevelWeight { 0.89, 1.0, 1.25, 0.82 };
    constexpr double baseHoldRate = 0.00045;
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

    StereoPair bandGain (const StereoPair& gainReduction) noexcept
    {
        return { std::max (0.0, 1.0 - gainReduction.left), std::max (0.0, 1.0 - gainReduction.right) };
    }

    double lowerGainDb (const StereoPair& gain) noexcept { return MeterValues::gainDb (std::min (gain.left, gain.right)); }
} // namespace

double MeterValues::gateModulation (std::uint32_t sampleCounter, double weightedLevel) noexcept
{
    const auto t = (double) sampleCounter / modelRate;
    const auto u = remChecked (t, 1.0 / pulseFrequency) * pulseFrequency;
    const auto saw = std::max (rampHeight * u, 0.0);
    const auto level = limitTo (weightedLevel, 0.0, levelMaximum);
    const auto d = limitTo (saw - level, gapMinimum, gapMaximum);
    return d > gapSwitch ? 1.0 : 0.0;
}

double MeterValues::holdCountFactor (double bandCountMemory) noexcept
{
    const auto heldCount = std::trunc (1.0 + bandCountMemory);
    return heldCount == 1.0 || heldCount == 2.0 ? quarterRate
         : heldCount == 3.0                     ? halfRate
         : heldCount == 4.0                     ? threeQuarterRate
                                                : fullRate;
}

double MeterValues::gainDb (double gain) noexcept
{
    // An idle gain stands at exactly 1, whose logarithm is exactly 0: skip the call.
    const auto limited = limitTo (gain, gainMinimum, gainMaximum);
    if (limited == gainMaximum)
        return 0.0;
    return decibelsPerDecade * std::log10 (limited);
}

double MeterValues::roundedForDisplay (double valueDb) noexcept
{
    return std::round (tenthsPerDb * valueDb) * dbPerTenth;
}

void MeterValues::initialise() noexcept
{
    state = {};

    for (auto& fifo : state.meterFifos)
        fifo.reset();
    clearNonFiniteStates (ellipticLowPass, normaliserHighPass, bandFilters, bandLevelSmoothers, holdCountSmoother);
}

void MeterValues::step (ChainSignals& s, const StageContext& context, BandLevelControls& levelControls) noexcept
{
    auto& st = state;
    const auto gateToZero = context.inputs.gateToZero > switchOn;

    const auto modulation = gateModulation (context.clock.sampleCounter, s.weightedLevel);

    // The programme, low-passed and normalised by its own peak level above 100 Hz.
    std::array<double, 2> analysis { analysisScale * s.codecOut.left, analysisScale * s.codecOut.right };
    std::array<double, 2> highPassed {};
    for (std::size_t c = 0; c < 2; ++c)
    {
        for (std::size_t k = 0; k < numEllipticSections; ++k)
            analysis[c] = ellipticLowPass[c][k].process (analysis[c], ellipticSections[k]);
        highPassed[c] = normaliserHighPass[c].process (analysis[c], normaliserHighPassCoefficients);
    }
    const auto peak = std::max (std::max (std::abs (highPassed[0]), std::abs (highPassed[1])), normaliserInputFloor);
    if (peak - st.meterNormaliser > normaliserRise)
        st.meterNormaliser += (peak - st.meterNormaliser) * normaliserAttack;
    else
        st.meterNormaliser += (0.0 - st.meterNormaliser) * normaliserRelease;

    // Seven bands of the normalised programme.
    static constexpr auto lp100 = OnePoleCoefficients::lowPassFromA1 (a1At100Hz);
    static constexpr auto hp100 = OnePoleCoefficients::highPassFromA1 (a1At100Hz);
    static constexpr auto lp400 = OnePoleCoefficients::lowPassFromA1 (a1At400Hz);
    static constexpr auto hp400 = OnePoleCoefficients::highPassFromA1 (a1At400Hz);
    static constexpr auto lp800 = OnePoleCoefficients::lowPassFromA1 (a1At800Hz);
    static constexpr auto hp800 = OnePoleCoefficients::highPassFromA1 (a1At800Hz);
    static constexpr auto lp1600 = OnePoleCoefficients::lowPassFromA1 (a1At1600Hz);
    static constexpr auto hp1600 = OnePoleCoefficients::highPassFromA1 (a1At1600Hz);
    static constexpr auto lp3200 = OnePoleCoefficients::lowPassFromA1 (a1At3200Hz);
    static constexpr auto hp3200 = OnePoleCoefficients::highPassFromA1 (a1At3200Hz);
    static constexpr auto lp6400 = OnePoleCoefficients::lowPassFromA1 (a1At6400Hz);
    static constexpr auto hp6400 = OnePoleCoefficients::highPassFromA1 (a1At6400Hz);

    std::array<std::array<double, numActivityBands>, 2> bands {};
    for (std::size_t c = 0; c < 2; ++c)
    {
        const auto n = analysis[c] / st.meterNormaliser;
        auto& f = bandFilters[c];
        bands[c] = {
            f[0].highPass (n, hp6400),
            f[1].lowPass (n, lp100),
            f[3].lowPass (f[2].highPass (n, hp100), lp400),
            f[5].lowPass (f[4].highPass (n, hp400), lp800),
            f[7].lowPass (f[6].highPass (n, hp800), lp1600),
            f[9].lowPass (f[8].highPass (n, hp1600), lp3200),
            f[11].lowPass (f[10].highPass (n, hp3200), lp6400),
        };
    }

    // How many regions are busy: the band activity factor, held while no programme is present.
    double excess = 0.0;
    for (std::size_t b = 0; b < numActivityBands; ++b)
    {
        const auto level = std::max (std::max (std::abs (bands[0][b]), std::abs (bands[1][b])), bandLevelFloor);
        const auto smoothed = bandLevelSmoothers[b].lowPass (level, smoother02Hz);
        excess += std::max (0.0, bandWeight[b] * smoothed - busyLevel);
    }
    const auto target = limitTo (1.0 - excess, activityMinimum, activityMaximum);
    if (s.levelPresent > presenceSwitch)
    {
        const auto goal = std::max (target - st.bandActivity, 0.0) > activityRise ? target : 0.0;
        st.bandActivity += (goal - st.bandActivity) * activityRate;
    }

    // Cross-band reference from the level controls' activities.
    const auto& activity = s.levelControlActivity;
    const std::array<double, 2> reference {
        st.bandActivity * std::max ({ lowBandShare * activity[0].left, activity[1].left, activity[2].left, activity[3].left }),
        st.bandActivity * std::max ({ lowBandShare * activity[0].right, activity[1].right, activity[2].right, activity[3].right }),
    };

    // Hold-count rate from the number of bands held in the previous sample.
    const auto smoothedCountRate = holdCountSmoother.lowPass (holdCountFactor (st.bandCountMemory), smoother20Hz);
    const auto holdRate = limitTo (gateToZero ? holdCountRateGateToZero : holdCountRate, 0.0, holdCountRateMaximum) * smoothedCountRate;

    // The six meters: each band's level-control gain plus its band compressors' gain, the limiter
    // and the leveller.
    std::array<double, BandLevelControls::numBands> ownGainDb {};
    for (std::size_t band = 0; band < ownGainDb.size(); ++band)
        ownGainDb[band] = lowerGainDb (bandGain (s.gainReduction[band]));

    const std::array<double, numMeters> meters {
        ownGainDb[0] + std::min (lowerGainDb (s.subCompressorGain), lowerGainDb (s.bassCompressorGain)),
        ownGainDb[1] + lowerGainDb (s.midCompressorGain),
        ownGainDb[2] + lowerGainDb (s.presenceCompressorGain),
        ownGainDb[3] + std::min (lowerGainDb (s.highCompressorGain), lowerGainDb (s.brillianceCompressorGain)),
        gainDb (1.0 / s.limiterDivisorMax),
        s.levellerReductionDb,
    };
    for (std::size_t m = 0; m < meters.size(); ++m)
        st.meterFifos[m].push (roundedForDisplay (meters[m]));

    // Gate states and the bands held open.
    st.gateFlags[0] = s.levelPresent == 0.0 ? 1 : 0;
    for (std::size_t band = 0; band < BandLevelControls::numBands; ++band)
    {
        st.gateFlags[band + 1] = s.gateIntermediate[band] == 0.0 ? 1 : 0;
        st.bandHold[band] = s.gateOpen != 0.0 && s.bandOpen[band] != 0.0 ? 1.0 : 0.0;
    }

    // The level controls' detector updates, for the next sample's gain step.
    const auto lowsRamped = s.lowsRamped;
    const auto upperHoldRate = limitTo (1.0 / lowsRamped, inverseLowsMinimum, inverseLowsMaximum) * upperHoldWeight * baseHoldRate;
    const std::array<double, 4> bandHoldRate {
        baseHoldRate * lowHoldShare / limitTo (lowsRamped, lowsLimitLow, lowsLimitHigh),
        midHoldShare * baseHoldRate,
        presHoldShare * upperHoldRate,
        highHoldShare * upperHoldRate,
    };

    BandLevelControl::DetectorInputs in;
    in.levelReference = { s.spreadReference, s.spreadReference };
    in.holdCountRate = holdRate;
    in.crossBandReference = { reference[0], reference[1] };
    in.gateModulation = modulation;
    in.floorDb = gateToZero ? gateToZeroFloorDb : freezeFloorDb;
    in.gateToZero = context.inputs.gateToZero;
    in.density = s.densityControl;

    for (std::size_t band = 0; band < BandLevelControls::numBands; ++band)
    {
        in.band = { s.levelControlBand[band].left, s.levelControlBand[band].right };
        in.bandRate = bandRate[band];
        in.bandHoldRate = bandHoldRate[band];
        in.holdValue = st.bandHold[band];
        in.bandWeight = bandWeightOfControl[band];
        in.levelWeight = bandLevelWeight[band];
        in.ownGainDb = ownGainDb[band];
        in.bandGate = s.gateValue[band];
        levelControls[band].detectorUpdate (in);
    }
}

void MeterValues::endOfSample (const ChainSignals&, const StageContext&) noexcept
{
    auto& st = state;
    st.bandCountMemory = st.bandHold[0] + st.bandHold[1] + st.bandHold[2] + st.bandHold[3];
}

void MeterValues::takeMeterPairs (std::array<DisplayPair, numMeters>& meterPairs) noexcept
{
    for (std::size_t m = 0; m < meterPairs.size(); ++m)
        meterPairs[m] = state.meterFifos[m].takePair();
}
} // namespace tessaline
