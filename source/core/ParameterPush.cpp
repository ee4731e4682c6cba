// The engine inputs, written from the parameter values: in full, changed-only every block, and
// from the message thread after construction and every state restore.

#include "core/ParameterPush.h"

#include <cmath>

#include "core/TessalineK7vAudioProcessor.h"
#include "core/TessalineProcessor.h"

namespace tessaline
{
namespace
{
    constexpr float silenceFloorDecibels = -100.0f;
    constexpr float decibelsToExponent = 0.05f;
    constexpr float percent = 100.0f;
    constexpr float tenth = 0.1f;
    constexpr float intLimit = 2147483648.0f; // 2^31
} // namespace

double decibelsToGain (float decibels) noexcept
{
    if (! (decibels > silenceFloorDecibels))
        return 0.0;

    return (double) std::pow (10.0f, decibelsToExponent * decibels);
}

double percentToFraction (float value) noexcept { return (double) (value / percent); }

int truncateToWhole (float value) noexcept
{
    if (! (value > -intLimit && value < intLimit))
        return 0;

    return (int) value;
}

double switchOnOff (float value) noexcept { return value != 0.0f ? 1.0 : 0.0; }

double tenthOf (float value) noexcept { return (double) (value * tenth); }

double convertToEngineUnit (InputConversion conversion, double raw) noexcept
{
    // Every raw value is a float widened to double (whole numbers already truncated), so narrowing
    // back gives the parameter's own value.
    const auto value = (float) raw;

    switch (conversion)
    {
        case InputConversion::switchAsIs:        return raw;
        case InputConversion::decibelsToGain:    return decibelsToGain (value);
        case InputConversion::percentToFraction: return percentToFraction (value);
        case InputConversion::wholeNumber:       return raw;
        case InputConversion::switchOnOff:       return switchOnOff (value);
        case InputConversion::tenth:             return tenthOf (value);
        case InputConversion::none:              break;
    }

    return raw;
}
} // namespace tessaline

using namespace tessaline;

void TessalineK7vAudioProcessor::findEngineInputFeeds()
{
    for (const auto& row : engineInputTable)
    {
        engineInputFeeds[row.index] = row.feed != nullptr ? apvts.getRawParameterValue (row.feed) : nullptr;
        jassert ((row.feed == nullptr) == (engineInputFeeds[row.index] == nullptr));
    }
}

ParameterSnapshot TessalineK7vAudioProcessor::readParameterSnapshot() const noexcept
{
    ParameterSnapshot s;

    for (const auto& row : engineInputTable)
    {
        if (const auto* feed = engineInputFeeds[row.index])
        {
            const auto raw = feed->load();
            s.raw[row.index] = row.conversion == InputConversion::wholeNumber ? (double) truncateToWhole (raw)
                                                                              : (double) raw;
        }
    }

    s.bypassed = bypassed.load();
    return s;
}

void TessalineK7vAudioProcessor::setWetProportionFromBypass (bool bypass) noexcept
{
    dryWetMixer.setWetMixProportion (bypass ? 0.0f : 1.0f);
}

void TessalineK7vAudioProcessor::pushAllParameters() noexcept
{
    const auto s = readParameterSnapshot();
    auto& p = engine->getParameters();

    for (const auto& row : engineInputTable)
        if (row.push != InputPush::never)
            p.at (row.index)->store (convertToEngineUnit (row.conversion, s.raw[row.index]));

    setWetProportionFromBypass (s.bypassed);
    parameterSnapshot = s;
}

void TessalineK7vAudioProcessor::pushChangedParameters() noexcept
{
    const auto s = readParameterSnapshot();
    const auto& last = parameterSnapshot;
    auto& p = engine->getParameters();

    for (const auto& row : engineInputTable)
    {
        // Inequality, so a value that is not a number always counts as changed.
        const auto write = row.push == InputPush::everyBlock
                        || (row.push == InputPush::onChange && s.raw[row.index] != last.raw[row.index]);

        if (write)
            p.at (row.index)->store (convertToEngineUnit (row.conversion, s.raw[row.index]));
    }

    setWetProportionFromBypass (s.bypassed);
    parameterSnapshot = s;
}

void TessalineK7vAudioProcessor::applyStateToEngine() noexcept
{
    // Reads the parameters directly: neither the snapshot nor the mixer is touched. The inputs a
    // restore leaves out are rewritten by the next block's push when they differ from the snapshot.
    auto& p = engine->getParameters();

    for (const auto& row : engineInputTable)
        if (row.writtenByStateRestore)
            p.at (row.index)->store (convertToEngineUnit (row.conversion, (double) engineInputFeeds[row.index]->load()));
}
