#pragma once

#include <juce_core/juce_core.h>

namespace tessaline
{
/** The user's roaming application-data folder as the operating system reports it; empty when
    it cannot be found. */
juce::String getApplicationDataPath();

/** applicationDataPath/TolvaAudio/TessalineK7v, or an empty file when the path is empty or not
    absolute: a relative path would silently land somewhere under the working directory. */
juce::File productDataFolderFor (const juce::String& applicationDataPath);

/** productDataFolderFor (getApplicationDataPath()). */
juce::File getProductDataFolder();

/** Creates the folder with its missing parents unless something already occupies its path.
    An empty file names no place, so nothing is created for it. */
void createFolderIfMissing (const juce::File& folder);
} // namespace tessaline
