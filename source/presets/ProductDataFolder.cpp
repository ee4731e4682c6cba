#include "presets/ProductDataFolder.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <shlobj.h>
 #ifdef _MSC_VER
  #pragma comment (lib, "shell32.lib")
 #endif
#endif

namespace tessaline
{
juce::String getApplicationDataPath()
{
   #if JUCE_WINDOWS
    // The roaming folder, so presets follow the user across machines; never created here.
    WCHAR buffer[520] = {};

    if (SHGetSpecialFolderPathW (nullptr, buffer, CSIDL_APPDATA, FALSE))
        return juce::String (buffer);

    return {};
   #else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName();
   #endif
}

juce::File productDataFolderFor (const juce::String& applicationDataPath)
{
    if (applicationDataPath.isEmpty() || ! juce::File::isAbsolutePath (applicationDataPath))
        return {};

    return juce::File (applicationDataPath).getChildFile ("TolvaAudio").getChildFile ("TessalineK7v");
}

juce::File getProductDataFolder()
{
    return productDataFolderFor (getApplicationDataPath());
}

void createFolderIfMissing (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty() || folder.exists())
        return;

    // A failure leaves an empty user preset list and failing saves, which is all we could offer anyway.
    folder.createDirectory();
}
} // namespace tessaline
