// The standalone program: the framework's standalone window around the processor, in an application
// of our own so that its settings survive an unexpected end. The program runs on air for months, and
// it may be stopped by a service manager, a logout or a power cut rather than by its close button:
//  - SIGTERM and SIGINT quit it as the close button does (state saved, exit status 0);
//  - the processor state and the audio set-up are written a second or so after they change, not only
//    at the end, to a temporary file beside the settings file that then replaces it (the framework's
//    XML writing syncs the temporary file to disk and renames it over the old one; on Linux the
//    folder is synced after that too, so the rename itself is on disk).
// Everything here runs on the message thread; the audio thread never waits for any of it.

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "standalone/QuitSignals.h"

#if JUCE_LINUX || JUCE_BSD
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace tessaline
{
namespace
{
// How often the state and audio set-up are compared with what the settings file holds.
constexpr int settingsCheckIntervalMs = 1000;

void syncFolder ([[maybe_unused]] const juce::File& folder)
{
   #if JUCE_LINUX || JUCE_BSD
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
   #endif
}

class StandaloneApplication final : public juce::JUCEApplication,
                                    private juce::Timer
{
public:
    StandaloneApplication()
    {
        // The same file as the framework's own standalone application uses, so existing set-ups carry over.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #else
        options.folderName = "";
       #endif
        // The timer below writes the file; the file's own delayed save would only write it a second time.
        options.millisecondsBeforeSaving = -1;
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(),
            false);
        mainWindow->setVisible (true);

        startTimer (settingsCheckIntervalMs);
    }

    void shutdown() override
    {
        stopTimer();
        // Closing the window stores its position and the audio set-up.
        mainWindow = nullptr;
        writeSettings();
        quitSignals = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // An open dialog would keep the message loop busy with itself: close it and ask again.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    void timerCallback() override
    {
        // Both store their values only when they differ from the stored ones, which marks the file
        // as needing a write: an unchanged program does not write.
        if (auto* holder = mainWindow != nullptr ? mainWindow->getPluginHolder() : nullptr)
        {
            holder->savePluginState();
            holder->saveAudioDeviceState();
        }

        writeSettings();
    }

    void writeSettings()
    {
        auto* settings = appProperties.getUserSettings();

        if (settings->needsToBeSaved() && settings->save())
            syncFolder (settings->getFile().getParentDirectory());
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace
} // namespace tessaline

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new tessaline::StandaloneApplication();
}
