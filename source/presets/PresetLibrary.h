#pragma once

#include <map>

#include <juce_core/juce_core.h>

namespace tessaline
{
// Process-wide preset data, set up while the library loads and read-only afterwards.

/** <product data folder>/Presets, created at load when missing; empty when the user's
    application-data folder cannot be found. */
extern const juce::File presetsFolder;

/** ".tprst", dot included. */
extern const juce::String presetFileExtension;

/** Factory preset name -> its document text. Looked up by exact name. */
extern const std::map<juce::String, const char*> factoryPresets;
} // namespace tessaline
