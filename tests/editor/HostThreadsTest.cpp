// What hosts do from their own threads while the editor lives on the message thread: save the
// state (autosave, background project saves) and set parameters. The editor goes on the desktop,
// as a host shows it, so this needs a display: ctest runs the *OnDesktop suites on a virtual one.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/ProcessorTestSupport.h"
#include "editor/EditorTestSupport.h"

namespace tessaline::test
{
namespace
{
    /** Delivers messages as the message loop does for the given time. */
    void runMessageLoopFor (double milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

        while (juce::Time::getMillisecondCounterHiRes() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }
} // namespace

TEST (HostThreadsOnDesktop, SavesOnAWorkerThreadWhileTheEditorOpensSwitchesResizesAndCloses)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display";

    TessalineK7vAudioProcessor processor;
    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 };

    std::thread host ([&]
    {
        juce::Random random (7);

        while (! stop.load())
        {
            setParameter (processor, "Drive", 35.0f * random.nextFloat());
            setParameter (processor, "Presence", 12.0f * random.nextFloat() - 6.0f);
            setParameter (processor, "Mono Bass", random.nextBool() ? 1.0f : 0.0f);

            juce::MemoryBlock block;
            processor.getStateInformation (block);

            if (juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()) != nullptr)
                ++saves;
        }
    });

    int cycles = 0;

    for (const auto end = juce::Time::getMillisecondCounterHiRes() + 3000.0; juce::Time::getMillisecondCounterHiRes() < end; ++cycles)
    {
        auto editor = openEditor (processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->getGui().getTabs()->getTabbedButtonBar().setCurrentTabIndex (cycles % 3);
        editor->setSize (700 + 10 * (cycles % 30), 497 + 7 * (cycles % 30));
        runMessageLoopFor (5.0);
    }

    stop = true;
    host.join();

    EXPECT_GT (cycles, 2);
    EXPECT_GT (saves.load(), 2);
}
} // namespace tessaline::test
