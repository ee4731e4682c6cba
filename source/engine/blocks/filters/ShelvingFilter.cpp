/*
 * Works out the shelving section's coefficients and keeps ShelvingFilter's design in step with its
 * values. Each setter stores a new value, clears isDesigned and, once setUp has run, raises
 * propertiesChanged. The next process call then goes through takeChanges, which redesigns before
 * the sample. Only setUp clears the filter states, so a redesign always runs on the existing
 * states.
 */
#include "engine/blocks/filters/ShelvingFilter.h"

#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/utilities/MathConstants.h"

#include <cmath>

namespace tessaline
{
SectionCoefficients designShelvingFilter (double rate, double gainDb, double slopeValue, double cutoffHz,
                                          double type) noexcept
{
    constexpr double zeroSlopeSubstitute = 1e-05;
    using math::pi;

    // A slope of 0 would divide by zero in 1 / s below.
    const auto s = slopeValue == 0.0 ? zeroSlopeSubstitute : slopeValue;

    // The cut-off as a fraction of Nyquist, capped at 1 so w0 never passes pi: 30 kHz at 48 kHz
    // gives 1.25, capped to 1.
    auto wn = cutoffHz / (rate / 2.0);
    if (wn > 1.0)
        wn = 1.0;

    const auto w0 = wn * pi;
    // A is the square root of the linear gain: +6 dB gives A of about 1.41.
    const auto A = powChecked (10.0, gainDb / 40.0);
    const auto c = std::cos (w0);
    const auto sA = std::sqrt (A);

    // Steep slopes would take the root negative; the floor at 0 keeps alpha real.
    const auto alpha = std::sin (w0) / 2.0 * std::sqrt (std::fmax ((A + 1.0 / A) * (1.0 / s - 1.0) + 2.0, 0.0));
    const auto t = 2.0 * sA * alpha;

    double b0, b1, b2, a0, a1, a2;

    if (type == ShelvingFilter::lowShelf)
    {
        b0 = A * ((A + 1.0) - (A - 1.0) * c + t);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
        b2 = A * ((A + 1.0) - (A - 1.0) * c - t);
        a0 = (A + 1.0) + (A - 1.0) * c + t;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
        a2 = (A + 1.0) + (A - 1.0) * c - t;
    }
    else
    {
        b0 = A * ((A + 1.0) + (A - 1.0) * c + t);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
        b2 = A * ((A + 1.0) + (A - 1.0) * c - t);
        a0 = (A + 1.0) - (A - 1.0) * c + t;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
        a2 = (A + 1.0) - (A - 1.0) * c - t;
    }

    SectionCoefficients section;
    // Dividing through by a0 stores a0 as 1.
    section.b = { b0 / a0, b1 / a0, b2 / a0 };
    section.a = { 1.0, a1 / a0, a2 / a0 };
    return section;
}

void ShelvingFilter::setUp (double shelfTypeToUse, double newGainDb, double newSlope, double newCutoffHz) noexcept
{
    released = false;
    sampleRate = modelRate;
    shelfType = shelfTypeToUse;
    gainDb = newGainDb;
    slope = newSlope;

    // An invalid cut-off keeps the stored one, which is 0 before any valid value.
    if (std::isfinite (newCutoffHz) && newCutoffHz >= 0.0)
        cutoffFrequency = newCutoffHz;

    design();
    state = {};
    isInitialized = 1;
    propertiesChanged = false;
}

void ShelvingFilter::write (double& stored, double value) noexcept
{
    // NaN never equals itself, so writing NaN over a stored NaN still counts as a change.
    if (value == stored)
        return;

    // Before setUp nothing is flagged, because setUp designs anyway.
    if (isInitialized == 1)
        propertiesChanged = true;

    isDesigned = false;
    stored = value;
}

void ShelvingFilter::writeCutoffFrequency (double newCutoffHz) noexcept
{
    // The states are never reset while the object runs, so one NaN design would silence it for good.
    if (! std::isfinite (newCutoffHz) || newCutoffHz < 0.0)
        return;

    write (cutoffFrequency, newCutoffHz);
}

void ShelvingFilter::design() noexcept
{
    section = designShelvingFilter (sampleRate, gainDb, slope, cutoffFrequency, shelfType);
    prepared = prepareSection (section.b, section.a);
    isDesigned = true;
}

void ShelvingFilter::takeChanges() noexcept
{
    propertiesChanged = false;
    if (! isDesigned)
        design();
}

void ShelvingFilter::release() noexcept
{
    released = true;
}
} // namespace tessaline
