#include "engine/stages/BassEqualiserSplit.h"

#include "engine/blocks/InstructionSet.h"

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/FastMath.h"
#include "engine/stages/StereoLanes.h"

#include <algorithm>
#include <cmath>

namespace tessaline
{
namespace
{
    constexpr double switchOn = 0.5;

    // The bass equaliser.
    constexpr double lowShelfCutoffHz = 25.0;
    constexpr double lowShelfGainDb = -15.0;
    constexpr double lowShelfSlope = 2.0;
    constexpr double peak45CentreHz = 45.0;
    constexpr double peak45BandwidthHz = 20.0;
    constexpr double peak90CentreHz = 90.0;
    constexpr double peak90BandwidthHz = 10.0;
    constexpr double peak90MinGainDb = 0.0;
    constexpr double peak90MaxGainDb = 2.0;
    constexpr double peak180CentreHz = 180.0;
    constexpr double peak180BandwidthHz = 30.0;
    constexpr double peak180GainDb = -1.0;
    constexpr double startGainDb = 0.0;

    constexpr double inputScale = 2.0;

    // Crossover A (80 or 90 Hz) and crossover B below it.
    constexpr int crossoverAOrder = 4;
    constexpr int crossoverBOrder = 2;
    constexpr double crossoverAControlScale = 55.0;
    constexpr double crossoverAOffsetHz = 300.0;
    constexpr double crossoverShrink = 0.55;
    constexpr double crossoverAMinHz = 75.0;
    constexpr double crossoverAMaxHz = 90.0;
    constexpr double crossoverAStepFraction = 0.1;
    constexpr double crossoverAStepHz = 10.0;
    constexpr double crossoverBRatio = 0.45;
    constexpr double minimumBoost = 1.0;

    // The five-band split.
    constexpr double splitLowestHz = 120.0;
    constexpr double splitHighestHz = 7500.0;
    constexpr int splitMiddleOrder = 3;
    constexpr int splitHighestOrder = 6;
    constexpr double splitStartFrequency = 0.0; // the two middle points until the first sample sets them
    constexpr double splitStartOrder = 0.0;
    constexpr double splitControlScale = 150.0;
    constexpr double split1OffsetHz = 1200.0;
    constexpr double split1MinHz = 280.0;
    constexpr double split1MaxHz = 600.0;
    constexpr double split2OffsetHz = 4300.0;
    constexpr double split2MinHz = 1000.0;
    constexpr double split2MaxHz = 4500.0;

    // The density control.
    constexpr double densityKnee1 = 0.4;
    constexpr double densityKnee2 = 0.65;
    constexpr double densityCompression = 0.725;
    constexpr double densityPercent = 100.0;
    constexpr double densityScale = 0.55;
    constexpr double densityUnit = 0.01;

    constexpr double startFrequency = 0.0; // designed at 1 Hz until the first sample hands in its own

    CrossoverFilter<1>::Pair toPair (const StereoPair& p) noexcept { return { p.left, p.right }; }
    StereoPair fromPair (const CrossoverFilter<1>::Pair& p) noexcept { return { p[0], p[1] }; }
} // namespace

// The public forms call these, which the step can inline (a public function of a shared library
// could be replaced at load time, so the compiler does not inline it).
namespace
{
    /** roundHalfAway for a frequency already limited to its range (a NaN control comes out at the
        lower limit): positive and far below 2^31, so the whole part by truncation and one more from
        a remainder of a half give the same value without the signs and the large values. */
    double roundLimited (double x) noexcept
    {
        const auto whole = static_cast<double> (static_cast<int> (x));
        return x - whole >= 0.5 ? whole + 1.0 : whole;
    }

    double crossoverAFrequencyFor (double crossoverControlA) noexcept
    {
        const auto f = limitTo (crossoverShrink * (crossoverAControlScale * crossoverControlA + crossoverAOffsetHz),
                                crossoverAMinHz, crossoverAMaxHz);
        return crossoverAStepHz * roundLimited (crossoverAStepFraction * f);
    }

    double splitFrequency1For (double crossoverControl1) noexcept
    {
        return roundLimited (limitTo (crossoverShrink * (splitControlScale * crossoverControl1 + split1OffsetHz),
                                      split1MinHz, split1MaxHz));
    }

    double splitFrequency2For (double crossoverControl2) noexcept
    {
        return roundLimited (limitTo (crossoverShrink * (splitControlScale * crossoverControl2 + split2OffsetHz),
                                      split2MinHz, split2MaxHz));
    }

    double densityControlFor (double densitySmoothed, double startupRamp) noexcept
    {
        const auto d1 = densitySmoothed <= densityKnee1 ? densitySmoothed : std::sqrt (densityCompression * densitySmoothed);
        const auto d2 = d1 <= densityKnee2 ? d1 : std::sqrt (densityCompression * d1);
        return roundHalfAway (densityPercent * densityScale * d2) * densityUnit * startupRamp;
    }
} // namespace

double BassEqualiserSplit::crossoverAFrequency (double crossoverControlA) noexcept
{
    return crossoverAFrequencyFor (crossoverControlA);
}

double BassEqualiserSplit::splitFrequency1 (double crossoverControl1) noexcept
{
    return splitFrequency1For (crossoverControl1);
}

double BassEqualiserSplit::splitFrequency2 (double crossoverControl2) noexcept
{
    return splitFrequency2For (crossoverControl2);
}

double BassEqualiserSplit::densityControl (double densitySmoothed, double startupRamp) noexcept
{
    return densityControlFor (densitySmoothed, startupRamp);
}

void BassEqualiserSplit::initialise() noexcept
{
    state = {};

    lowShelf.setUp (ShelvingFilter::lowShelf, lowShelfGainDb, lowShelfSlope, lowShelfCutoffHz);
    peak45.setUp (ParametricEqFilter::Kind::gainDriven, peak45CentreHz, peak45BandwidthHz, startGainDb);
    peak90.setUp (ParametricEqFilter::Kind::gainDriven, peak90CentreHz, peak90BandwidthHz, startGainDb);
    peak180.setUp (ParametricEqFilter::Kind::full, peak180CentreHz, peak180BandwidthHz, peak180GainDb);
    crossoverA.setUp ({ startFrequency }, { crossoverAOrder });
    crossoverB.setUp ({ startFrequency }, { crossoverBOrder });
    fiveBandSplit.setUp ({ splitLowestHz, splitStartFrequency, splitStartFrequency, splitHighestHz },
                         { splitStartOrder, splitStartOrder, splitStartOrder, splitHighestOrder });
}

void BassEqualiserSplit::terminate() noexcept
{
    lowShelf.release();
    peak45.release();
    peak90.release();
    peak180.release();
    crossoverA.release();
    crossoverB.release();
    fiveBandSplit.release();
}

void BassEqualiserSplit::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestForm (*this, s, context);
}

inline void BassEqualiserSplit::run (ChainSignals& s, const StageContext& context) noexcept
{
    const auto& inputs = context.inputs;
    const auto& analysis = context.feedback.bandAnalysis;
    const auto bassOn = inputs.tessalineBass > switchOn;

    const auto y = LanePair::both (inputScale) * lanesOf (s.codecOut);

    // The equaliser runs every sample, so its sections are settled whenever Tessaline Bass comes on.
    const auto lowShelved = lowShelf.process (y);
    s.lowShelved = stereoOf (lowShelved);
    const auto peak90Out = peak90.process (peak45.process (lowShelved, -analysis.bassEqGainDb),
                                           limitTo (analysis.bassEqGainDb, peak90MinGainDb, peak90MaxGainDb));
    s.peak90Out = stereoOf (peak90Out);

    const auto equalised = peak180.process (peak90Out);
    const auto shaped = stereoOf (bassOn ? equalised : y);

    const auto frequencyA = crossoverAFrequencyFor (analysis.crossoverControlA);
    CrossoverFilter<1>::Bands bandsA, bandsB;
    crossoverA.processWithParameters<crossoverAOrder> (toPair (shaped), frequencyA, crossoverAOrder, bandsA);
    s.crossoverALow = fromPair (bandsA[0]);
    s.crossoverAHigh = fromPair (bandsA[1]);

    crossoverB.processWithParameters<crossoverBOrder> (bandsA[0], crossoverBRatio * frequencyA, crossoverBOrder, bandsB);
    s.crossoverBHigh = fromPair (bandsB[1]);

    auto boosted = shaped;
    if (bassOn)
    {
        const auto wu = std::max (analysis.bassBoost, minimumBoost);
        boosted = { wu * s.crossoverALow.left + s.crossoverAHigh.left, wu * s.crossoverALow.right + s.crossoverAHigh.right };
    }

    CrossoverFilter<4>::Bands bands;
    // The 120 and 7,500 Hz points are set up once and never move.
    fiveBandSplit.processWithFixedOuterPoints<splitMiddleOrder, splitMiddleOrder, splitHighestOrder> (
        toPair (boosted), splitFrequency1For (analysis.crossoverControl1), splitFrequency2For (analysis.crossoverControl2), bands);
    for (std::size_t b = 0; b < bands.size(); ++b)
        s.firstSplit[b] = fromPair (bands[b]);

    s.densityControl = densityControlFor (s.densitySmoothed, s.startupRamp);
    s.detailRamped = s.startupRamp * inputs.detail;
    s.lowsRamped = s.startupRamp * inputs.lowsGain;
}

} // namespace tessaline
