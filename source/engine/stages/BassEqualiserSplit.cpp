/*
 * Designs the adaptive bass equaliser, crossovers A and B and the first five-band split at their
 * start-up settings, and defines the public forms of the frequency and density helpers. Each
 * public form forwards to its inline twin in bassEqualiserSplitDetail, which run uses per sample.
 * initialise must come before the first run, because run redesigns these filters from last
 * sample's band analysis and expects designs and section states to exist already. terminate
 * releases the same seven filters.
 */
#include "engine/stages/BassEqualiserSplit.h"

namespace tessaline
{
namespace
{
    // The bass equaliser.
    constexpr double lowShelfCutoffHz = 25.0;
    constexpr double lowShelfGainDb = -15.0;
    constexpr double lowShelfSlope = 2.0;
    constexpr double peak45CentreHz = 45.0;
    constexpr double peak45BandwidthHz = 20.0;
    constexpr double peak90CentreHz = 90.0;
    constexpr double peak90BandwidthHz = 10.0;
    constexpr double peak180CentreHz = 180.0;
    constexpr double peak180BandwidthHz = 30.0;
    constexpr double peak180GainDb = -1.0;
    constexpr double startGainDb = 0.0;

    // The five-band split.
    constexpr double splitLowestHz = 120.0;
    constexpr double splitHighestHz = 7500.0;
} // namespace

// The result is only 80 or 90 Hz. Control 0 gives 0.55 × 300 = 165, which is limited to 90, then
// 10 × round(9) = 90. Control -4 gives 0.55 × 80 = 44, which is raised to 75, then 10 × round(7.5)
// = 80.
double BassEqualiserSplit::crossoverAFrequency (double crossoverControlA) noexcept
{
    return bassEqualiserSplitDetail::crossoverAFrequencyFor (crossoverControlA);
}

// Control 0 gives 0.55 × 1200 = 660, which is limited to 600 Hz. Control -4 gives 0.55 × 600 = 330
// Hz. The result stays within [280, 600].
double BassEqualiserSplit::splitFrequency1 (double crossoverControl1) noexcept
{
    return bassEqualiserSplitDetail::splitFrequency1For (crossoverControl1);
}

// Control 0 gives 0.55 × 4300 = 2365, which is inside [1000, 4500], so the result is 2365 Hz.
double BassEqualiserSplit::splitFrequency2 (double crossoverControl2) noexcept
{
    return bassEqualiserSplitDetail::splitFrequency2For (crossoverControl2);
}

// For 0.5 with ramp 1, 0.5 is above 0.4, so d1 = sqrt(0.3625) ≈ 0.602. That is at most 0.65, so d2
// = d1. Then round(55 × 0.602 = 33.1) × 0.01 gives 0.33.
double BassEqualiserSplit::densityControl (double densitySmoothed, double startupRamp) noexcept
{
    return bassEqualiserSplitDetail::densityControlFor (densitySmoothed, startupRamp);
}

void BassEqualiserSplit::initialise() noexcept
{
    using namespace bassEqualiserSplitDetail;

    state = {};

    lowShelf.setUp (ShelvingFilter::lowShelf, lowShelfGainDb, lowShelfSlope, lowShelfCutoffHz);
    peak45.setUp (ParametricEqFilter::Kind::gainDriven, peak45CentreHz, peak45BandwidthHz, startGainDb);
    peak90.setUp (ParametricEqFilter::Kind::gainDriven, peak90CentreHz, peak90BandwidthHz, startGainDb);
    // The 45 and 90 Hz peaks start flat; run hands them their gain each sample. Only the 180 Hz
    // peak keeps a fixed -1 dB.
    peak180.setUp (ParametricEqFilter::Kind::full, peak180CentreHz, peak180BandwidthHz, peak180GainDb);
    // Set up where the first sample puts them (the band analysis hands back controls of 0 until its
    // own first sample), so that the first block after a prepare finds its designs made.
    const auto frequencyA = crossoverAFrequencyFor (0.0);
    // Controls of 0 give A = 90 Hz, B = 0.45 × 90 = 40.5 Hz, and middle split points of 600 and
    // 2365 Hz.
    const auto middle = splitFrequenciesFor (LanePair::both (0.0));
    crossoverA.setUp ({ frequencyA }, { crossoverAOrder });
    crossoverB.setUp ({ crossoverBRatio * frequencyA }, { crossoverBOrder });
    // run passes only the two middle points, so the outer 120 and 7,500 Hz set here stay for good.
    fiveBandSplit.setUp ({ splitLowestHz, middle.lane0(), middle.lane1(), splitHighestHz },
                         { splitMiddleOrder, splitMiddleOrder, splitMiddleOrder, splitHighestOrder });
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

} // namespace tessaline
