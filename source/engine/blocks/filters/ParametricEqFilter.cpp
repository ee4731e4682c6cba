#include "engine/blocks/filters/ParametricEqFilter.h"

#include "engine/blocks/design/ParametricEqDesign.h"

#include <cmath>
#include <limits>

namespace tessaline
{
namespace
{
    constexpr double initialConditionValue = 0.0;
    constexpr double decibelsPerDecade = 20.0;
    constexpr double unknown = std::numeric_limits<double>::quiet_NaN();

    double decibelsOf (double gain) noexcept { return decibelsPerDecade * std::log10 (gain); }

    bool isChange (double stored, double value, bool nanTolerant) noexcept
    {
        if (nanTolerant && std::isnan (stored) && std::isnan (value))
            return false;

        return ! (value == stored);
    }
} // namespace

void ParametricEqFilter::setUp (Kind kindToUse, double centreHz, double bandwidthHz, double newGainDb) noexcept
{
    kind = kindToUse;
    released = false;

    // Same guard as the per-sample writes: a bad starting frequency leaves the stored one in place.
    if (std::isfinite (centreHz) && centreHz >= 0.0)
        centreFrequency = centreHz;
    if (std::isfinite (bandwidthHz) && bandwidthHz >= 0.0)
        bandwidth = bandwidthHz;
    gainDb = newGainDb;
    peakGain = unknown;
    gainDbFromPeakGain = false;

    redesign();
    isInitialized = 1;
    propertiesChanged = false;
    filterInitialised = 0;
    passesInput = false; // until the first sample clears the states
}

void ParametricEqFilter::writeValue (double& stored, double value, bool nanTolerant) noexcept
{
    if (! isChange (stored, value, nanTolerant))
        return;

    if (isInitialized == 1)
        propertiesChanged = true;

    stored = value;
}

void ParametricEqFilter::writeFrequency (double& stored, double value, bool nanTolerant) noexcept
{
    // The states are never reset while the object runs, so one NaN design would silence it for good.
    if (! std::isfinite (value) || value < 0.0)
        return;

    writeValue (stored, value, nanTolerant);
}

void ParametricEqFilter::redesign() noexcept
{
    // Most redesigns are for a new gain alone: the shape's tangent and cosine are worked out again
    // only when centre or bandwidth moved (the stored ones are always finite).
    if (! (centreFrequency == shapeCentre && bandwidth == shapeBandwidth))
    {
        const auto nyquist = modelRate / 2.0;
        shape = parametricEqShape (centreFrequency / nyquist, bandwidth / nyquist);
        shapeCentre = centreFrequency;
        shapeBandwidth = bandwidth;
    }

    // The gain-driven kind redesigns for every move of its gain.
    section = kind == Kind::gainDriven ? designParametricEqForMovingGain (gainDb, shape) : designParametricEq (gainDb, shape);
    prepared = prepareSection (section.b, section.a);
}

double ParametricEqFilter::getGainDb() const noexcept
{
    return gainDbFromPeakGain ? decibelsOf (peakGain) : gainDb;
}

void ParametricEqFilter::takeValues (double centreHz, double bandwidthHz, double newGainDb) noexcept
{
    // The stored gain in decibels first, for the change rule to compare with.
    if (gainDbFromPeakGain)
    {
        gainDb = decibelsOf (peakGain);
        gainDbFromPeakGain = false;
    }
    peakGain = unknown;

    writeFrequency (centreFrequency, centreHz, kind == Kind::centreDriven);
    writeFrequency (bandwidth, bandwidthHz, false);
    writeValue (gainDb, newGainDb, kind != Kind::full);

    if (propertiesChanged)
    {
        propertiesChanged = false;
        redesign();
    }

    if (filterInitialised != 1)
    {
        filterInitialised = 1;
        state.z1 = state.z2 = ChannelPair::both (initialConditionValue);
    }

    passesInput = prepared.identity && state.isZero();
}

void ParametricEqFilter::takeGain (double newGainDb) noexcept
{
    // The usual move: a running gain-driven section handed a new gain that is finite and not
    // negligible. The centre and bandwidth stay, so the shape stands, and the design is the moving
    // gain's, worked out here without the general path's writes and tests. Anything else, NaN
    // included (whose change rule depends on the stored gain), takes the general path.
    using parametricEqDetail::flatThreshold;
    const auto usual = kind == Kind::gainDriven && isInitialized == 1 && filterInitialised == 1
                    && std::fabs (newGainDb) > flatThreshold && std::fabs (newGainDb) < std::numeric_limits<double>::infinity();
    if (! usual)
    {
        takeValues (centreFrequency, bandwidth, newGainDb);
        return;
    }

    gainDb = newGainDb;
    peakGain = unknown;
    gainDbFromPeakGain = false;
    section = parametricEqDetail::movingGainPeak (gainDb, shape);
    putSectionInUse();
}

void ParametricEqFilter::takePeakGain (double newPeakGain) noexcept
{
    // The usual move as in takeGain, for a factor: finite and positive stands for a finite gain in
    // decibels, and a factor other than 1 for one above 2^-52 dB in size. Anything else takes the
    // general path in decibels, and the factor is kept as what that gain came in as.
    const auto usual = kind == Kind::gainDriven && isInitialized == 1 && filterInitialised == 1 && newPeakGain > 0.0
                    && newPeakGain < std::numeric_limits<double>::infinity() && newPeakGain != 1.0;
    if (! usual)
    {
        takeValues (centreFrequency, bandwidth, decibelsOf (newPeakGain));
        peakGain = newPeakGain;
        return;
    }

    peakGain = newPeakGain;
    gainDb = unknown;
    gainDbFromPeakGain = true;
    section = parametricEqDetail::peakOfGain (peakGain, shape);
    putSectionInUse();
}

void ParametricEqFilter::release() noexcept
{
    released = true;

    if (isInitialized == 1)
    {
        isInitialized = 2;
        if (filterInitialised == 1)
            filterInitialised = 2;
    }
}
} // namespace tessaline
