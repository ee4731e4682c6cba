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
    constexpr double splitStartFrequency = 0.0; // the two middle points until the first sample sets them
    constexpr double splitStartOrder = 0.0;

    constexpr double startFrequency = 0.0; // designed at 1 Hz until the first sample hands in its own
} // namespace

double BassEqualiserSplit::crossoverAFrequency (double crossoverControlA) noexcept
{
    return bassEqualiserSplitDetail::crossoverAFrequencyFor (crossoverControlA);
}

double BassEqualiserSplit::splitFrequency1 (double crossoverControl1) noexcept
{
    return bassEqualiserSplitDetail::splitFrequency1For (crossoverControl1);
}

double BassEqualiserSplit::splitFrequency2 (double crossoverControl2) noexcept
{
    return bassEqualiserSplitDetail::splitFrequency2For (crossoverControl2);
}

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

} // namespace tessaline
