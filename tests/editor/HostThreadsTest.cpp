// What hosts do from their own threads while the editor lives on the message thread: save the
// state (autosave, background project saves), restore it and set parameters. The editor goes on the desktop,
// as a host shows it, so this needs a display: ctest runs the *OnDesktop suites on a virtual one.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "core/ProcessorTestSupport.h"
#include "editor/EditorTestSupport.h"

namespace tessaline::test
{
namespace
{
    // Window sizes an editor opens at and keeps once on the desktop, so it writes them back
    // unchanged: within its limits, exact in single precision, and whole pixels at the fixed aspect
    // ratio (a size outside the limits is corrected when the window is shown, and the editor then
    // records its new size, a change of its own that a save may rightly carry).
    constexpr double sizesAnEditorKeeps[] { 0.75, 0.875, 1.0, 1.25 };

    // Three seconds, and at least this many editors even where opening one takes longer (under
    // ThreadSanitizer it takes about a second).
    constexpr int minimumCycles = 4;

    /** Delivers messages as the message loop does for the given time. */
    void runMessageLoopFor (double milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

        while (juce::Time::getMillisecondCounterHiRes() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    /** Eight saved states that differ in everything a restore changes: every parameter, the
        shown tab, the window size, the preset and the bypass switch. */
    std::vector<juce::String> eightDifferentStates()
    {
        std::vector<juce::String> documents;

        for (int i = 0; i < 8; ++i)
        {
            TessalineK7vAudioProcessor source;

            for (auto* parameter : source.getParameters())
                parameter->setValueNotifyingHost (std::fmod (0.11f + 0.13f * (float) (i + parameter->getParameterIndex()), 1.0f));

            source.setBypass (i % 2 == 1);
            auto& state = source.apvts.state;
            state.setProperty (stateIds::selectedTab, i % 3, nullptr);
            state.setProperty (stateIds::sizeRatio, sizesAnEditorKeeps[i % 4], nullptr);
            state.setProperty (stateIds::currentPreset, "Restored " + juce::String (i), nullptr);
            state.setProperty (stateIds::isDefaultPreset, i % 2 == 0, nullptr);
            state.setProperty (stateIds::levelsToggleA, i % 4 < 2, nullptr);
            documents.push_back (stateText (source));
        }

        return documents;
    }

    /** Each parameter's value as a document states it. */
    std::vector<std::pair<juce::String, float>> parameterValuesIn (const juce::String& document)
    {
        std::vector<std::pair<juce::String, float>> values;

        if (const auto root = juce::parseXML (document))
            for (auto* child : root->getChildWithTagNameIterator ("PARAM"))
                values.emplace_back (child->getStringAttribute ("id"), (float) child->getDoubleAttribute ("value"));

        return values;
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

    for (const auto end = juce::Time::getMillisecondCounterHiRes() + 3000.0;
         juce::Time::getMillisecondCounterHiRes() < end || cycles < minimumCycles; ++cycles)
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

    EXPECT_GT (saves.load(), 2);
}

TEST (HostThreadsOnDesktop, RestoresOnAWorkerThreadWhileTheEditorOpensAndCloses)
{
    // A host restores on a worker while the message thread opens the editor, lets it run a
    // moment and closes it, and the audio thread plays. Each restore is complete for the host
    // when it returns: the parameters hold the restored values and a save gives the restored
    // document back; the editor and the rest of the state follow on the message thread.
    if (! haveDisplay())
        GTEST_SKIP() << "no X display";

    const auto documents = eightDifferentStates();
    std::vector<std::vector<std::pair<juce::String, float>>> values;

    for (const auto& document : documents)
        values.push_back (parameterValuesIn (document));

    ASSERT_EQ (values.front().size(), (size_t) numParameters);

    TessalineK7vAudioProcessor processor;
    processor.prepareToPlay (testSampleRate, testBlockSize);

    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 }, blocks { 0 };
    std::atomic<int> parametersNotTaken { 0 }, savesNotTheRestoredDocument { 0 };

    std::thread audio ([&]
    {
        auto buffer = makeNoise (2, testBlockSize);
        juce::MidiBuffer midi;

        for (; ! stop.load(); ++blocks)
            processor.processBlock (buffer, midi);
    });

    std::thread host ([&]
    {
        for (size_t n = 0; ! stop.load(); ++n)
        {
            const auto which = n % documents.size();
            restoreFromText (processor, documents[which]);
            ++restores;

            for (const auto& [id, value] : values[which])
                if (rawValue (processor, id) != value)
                    ++parametersNotTaken;

            if (stateText (processor) != documents[which])
                ++savesNotTheRestoredDocument;
        }
    });

    juce::Random random (22);
    int cycles = 0;

    for (const auto end = juce::Time::getMillisecondCounterHiRes() + 3000.0;
         juce::Time::getMillisecondCounterHiRes() < end || cycles < minimumCycles; ++cycles)
    {
        auto editor = openEditor (processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessageLoopFor (random.nextInt (15));
    }

    stop = true;
    host.join();
    audio.join();

    EXPECT_GT (restores.load(), 2);
    EXPECT_GT (blocks.load(), 2);
    EXPECT_EQ (parametersNotTaken.load(), 0);
    EXPECT_EQ (savesNotTheRestoredDocument.load(), 0);

    // Once the message thread has followed, the live state is the last document restored, and an
    // editor opened now shows its tab and size.
    const auto& last = documents[(size_t) (restores.load() - 1) % documents.size()];
    deliverPendingMessages();
    EXPECT_EQ (stateText (processor), last);
    EXPECT_EQ (processor.apvts.copyState().createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               juce::parseXML (last)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));

    const auto editor = openEditor (processor);
    const auto lastTree = juce::ValueTree::fromXml (last);
    EXPECT_EQ (editor->getGui().getTabs()->getCurrentTabIndex(), (int) lastTree.getProperty (stateIds::selectedTab));
    EXPECT_EQ (editor->getWidth(), (int) ((float) (double) lastTree.getProperty (stateIds::sizeRatio) * 1000.0f));
    EXPECT_EQ (processor.getPresetManager().getCurrentPreset(), lastTree.getProperty (stateIds::currentPreset).toString());
}
} // namespace tessaline::test
