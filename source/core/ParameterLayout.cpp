#include "core/ParameterLayout.h"

#include "state/ParameterTables.h"

namespace tessaline
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    for (int i = 0; i < numParameters; ++i)
    {
        // Version hints follow the index so hosts keep automation across releases;
        // an unknown kind leaves its index and hint reserved.
        const juce::ParameterID id { parameterNames[i], i + 1 };

        switch (parameterTypes[i])
        {
            case continuousParameter:
                parameters.push_back (std::make_unique<juce::AudioParameterFloat> (
                    id, parameterNames[i], parameterRanges[i], parameterDefaults[i]));
                break;
            case switchParameter:
                parameters.push_back (std::make_unique<juce::AudioParameterBool> (
                    id, parameterNames[i], parameterDefaults[i] != 0.0f));
                break;
            default:
                break;
        }
    }

    return { parameters.begin(), parameters.end() };
}
} // namespace tessaline
