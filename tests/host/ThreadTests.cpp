// What hosts do from threads of their own, through the bundle's VST3 interfaces: a restore on a
// worker thread (IComponent::setState, which the framework's own hosting would only call on the
// message thread) while the message thread opens and closes the editor and the audio thread
// plays. Needs an X display for the editor (ctest runs the HostEditor suites on a virtual one).

#include "host/PluginHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The interface headers of the VST3 SDK that the framework carries, not written to our warnings.
#if defined (__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wshadow"
#endif
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#if defined (__GNUC__)
 #pragma GCC diagnostic pop
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace juce
{
// The framework's own step of its dispatch loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace tessaline::host
{
namespace
{
    // Window sizes an editor opens at and keeps once on the desktop, so it writes them back
    // unchanged: within its limits, exact in single precision, and whole pixels at the fixed aspect
    // ratio (a size outside the limits is corrected when the window is shown, and the editor then
    // records its new size, a change of its own that a save may rightly carry).
    constexpr double sizesAnEditorKeeps[] { 0.75, 0.875, 1.0, 1.25 };

    /** A component state handed over or taken back, as a host's own stream object carries it.
        It offers no further interfaces: the plug-in reads such a stream piece by piece. */
    class StateStream final : public Steinberg::IBStream
    {
    public:
        StateStream() = default;
        explicit StateStream (const juce::MemoryBlock& contents) : data (contents) {}

        const juce::MemoryBlock& getData() const noexcept { return data; }

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }

        // Lives on the stack of the call it is handed to.
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
        {
            const auto count = (size_t) juce::jlimit<juce::int64> (0, (juce::int64) data.getSize() - position, numBytes);
            std::memcpy (buffer, juce::addBytesToPointer (data.getData(), position), count);
            position += (juce::int64) count;

            if (numBytesRead != nullptr)
                *numBytesRead = (Steinberg::int32) count;

            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
        {
            if (numBytes < 0)
                return Steinberg::kInvalidArgument;

            if ((size_t) position + (size_t) numBytes > data.getSize())
                data.setSize ((size_t) position + (size_t) numBytes);

            data.copyFrom (buffer, (int) position, (size_t) numBytes);
            position += numBytes;

            if (numBytesWritten != nullptr)
                *numBytesWritten = numBytes;

            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API seek (Steinberg::int64 offset, Steinberg::int32 mode, Steinberg::int64* result) override
        {
            const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (juce::int64) data.getSize();

            if (base + offset < 0 || base + offset > (juce::int64) data.getSize())
                return Steinberg::kResultFalse;

            position = base + offset;

            if (result != nullptr)
                *result = position;

            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API tell (Steinberg::int64* result) override
        {
            if (result == nullptr)
                return Steinberg::kInvalidArgument;

            *result = position;
            return Steinberg::kResultOk;
        }

    private:
        juce::MemoryBlock data;
        juce::int64 position = 0;
    };

    /** The loaded bundle's VST3 component, as the host holds it. */
    Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
    {
        struct Visitor : public juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }

            Steinberg::Vst::IComponent* component = nullptr;
        };

        Visitor visitor;
        instance.getExtensions (visitor);
        return visitor.component;
    }

    bool haveDisplay()
    {
        return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    }

    void runMessageLoopFor (double milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

        while (juce::Time::getMillisecondCounterHiRes() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    void deliverPendingMessages()
    {
        for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

    /** The state document the component gives through its own interface, parsed. */
    std::unique_ptr<juce::XmlElement> componentDocument (Steinberg::Vst::IComponent& component)
    {
        StateStream stream;

        if (component.getState (&stream) != Steinberg::kResultOk)
            return {};

        return juce::parseXML (documentTextOf (stream.getData()));
    }

    /** What a saved document has other than the expected one: its root attributes that differ, or
        "elements" when only the parameters' children do. */
    juce::String differenceBetween (const juce::XmlElement* saved, const juce::XmlElement& expected)
    {
        if (saved == nullptr)
            return "no document";

        juce::StringArray differences;

        for (int i = 0; i < expected.getNumAttributes(); ++i)
        {
            const auto name = expected.getAttributeName (i);

            if (saved->getStringAttribute (name) != expected.getAttributeValue (i))
                differences.add (name + " " + saved->getStringAttribute (name) + " instead of " + expected.getAttributeValue (i));
        }

        if (saved->getNumAttributes() != expected.getNumAttributes())
            differences.add ("attribute count " + juce::String (saved->getNumAttributes()));

        for (const auto* child : expected.getChildIterator())
        {
            const auto id = child->getStringAttribute ("id");
            const auto* savedChild = saved->getChildByAttribute ("id", id);

            if (savedChild == nullptr)
                differences.add (id + " missing");
            else if (! savedChild->isEquivalentTo (child, false))
                differences.add (id + " " + savedChild->getStringAttribute ("value") + " instead of " + child->getStringAttribute ("value"));
        }

        if (saved->getNumChildElements() != expected.getNumChildElements())
            differences.add ("element count " + juce::String (saved->getNumChildElements()));

        return differences.joinIntoString ("; ");
    }

    /** Eight component states that differ in everything a restore changes: every parameter,
        the shown tab, the window size, the preset and the bypass switch. */
    std::vector<juce::String> eightDifferentDocuments (PluginHost& host)
    {
        std::vector<juce::String> documents;

        for (int i = 0; i < 8; ++i)
        {
            for (auto* parameter : host.parameters())
                parameter->setValueNotifyingHost (std::fmod (0.11f + 0.13f * (float) (i + parameter->getParameterIndex()), 1.0f));

            auto root = juce::parseXML (host.savedDocument());
            root->setAttribute ("selectedTab", i % 3);
            root->setAttribute ("sizeRatio", sizesAnEditorKeeps[i % 4]);
            root->setAttribute ("currentPreset", "Restored " + juce::String (i));
            root->setAttribute ("isDefaultPreset", i % 2 == 0 ? 1 : 0);
            root->setAttribute ("bypassToggle", i % 2);
            root->setAttribute ("levelsToggleA", i % 4 < 2 ? 1 : 0);
            documents.push_back (root->toString (juce::XmlElement::TextFormat().singleLine()));
        }

        return documents;
    }
} // namespace

TEST (HostEditor, RestoresOnAWorkerThreadWhileTheEditorOpensAndCloses)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display";

    PluginHost host;
    ASSERT_TRUE (host.isLoaded()) << host.getLoadError();
    ASSERT_TRUE (host.prepare (48000.0, 512));

    auto* component = componentOf (host.plugin());
    ASSERT_NE (component, nullptr);

    std::vector<juce::MemoryBlock> states;
    std::vector<std::unique_ptr<juce::XmlElement>> documents;

    for (const auto& text : eightDifferentDocuments (host))
    {
        states.push_back (componentStateWithDocument (text));
        documents.push_back (juce::parseXML (text));
    }

    // Making the documents moved the parameters through the host, which hands those moves to the
    // plug-in with its next block: that block comes now, not in the middle of the first restore.
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        host.plugin().processBlock (buffer, midi);
    }

    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 }, blocks { 0 }, savesNotTheRestoredDocument { 0 };
    juce::String firstDifference; // written by the worker only, read after it has joined

    std::thread audio ([&]
    {
        auto buffer = makeNoise (2, 512, 0.5f, 22);
        juce::MidiBuffer midi;

        for (; ! stop.load(); ++blocks)
            host.plugin().processBlock (buffer, midi);
    });

    std::thread worker ([&]
    {
        for (size_t n = 0; ! stop.load(); ++n)
        {
            StateStream stream (states[n % states.size()]);
            component->setState (&stream);
            ++restores;

            // A save right after the restore gives the restored document back.
            const auto saved = componentDocument (*component);

            if (saved == nullptr || ! saved->isEquivalentTo (documents[n % documents.size()].get(), false))
                if (savesNotTheRestoredDocument++ == 0)
                    firstDifference = differenceBetween (saved.get(), *documents[n % documents.size()]);
        }
    });

    juce::Random random (22);
    int cycles = 0;

    for (const auto end = juce::Time::getMillisecondCounterHiRes() + 3000.0;
         juce::Time::getMillisecondCounterHiRes() < end || cycles < 4; ++cycles)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (host.plugin().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessageLoopFor (random.nextInt (15));
    }

    stop = true;
    worker.join();
    audio.join();

    EXPECT_GT (restores.load(), 2);
    EXPECT_GT (blocks.load(), 2);
    EXPECT_EQ (savesNotTheRestoredDocument.load(), 0) << "first: " << firstDifference;

    // Once the message thread has followed, the state is the last document restored.
    deliverPendingMessages();
    const auto saved = componentDocument (*component);
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (saved->isEquivalentTo (documents[(size_t) (restores.load() - 1) % documents.size()].get(), false))
        << saved->toString();
}
} // namespace tessaline::host
