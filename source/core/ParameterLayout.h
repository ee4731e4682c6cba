#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessaline
{
/** The 20 host parameters, built from the shared tables in index order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace tessaline
