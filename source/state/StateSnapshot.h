#pragma once

// What a host save reads. Hosts save from worker threads (autosave, background project saves)
// while the message thread opens and closes the editor, whose components listen to the state
// tree: a save that read or wrote that tree, or called its listeners, would race with them. So
// every change to the tree refreshes a private copy, on the thread that made the change, and a
// save builds its document from the latest copy and the parameters' current values alone.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace tessaline
{
class StateSnapshot : private juce::ValueTree::Listener
{
public:
    /** Follows the parameter tree's state from now on; construct it with the tree. */
    explicit StateSnapshot (juce::AudioProcessorValueTreeState& parameters);
    ~StateSnapshot() override;

    /** The document the parameter tree's copyState would give now: its state as last changed,
        with every parameter's current value written in as the tree's own flush writes it. Reads
        neither the live tree nor its listeners, so it may run on any thread. */
    juce::ValueTree makeDocument() const;

private:
    void refresh();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { refresh(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { refresh(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { refresh(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { refresh(); }
    void valueTreeRedirected (juce::ValueTree&) override { refresh(); }

    juce::ValueTree& tree;
    std::vector<std::pair<juce::String, const std::atomic<float>*>> values; // each parameter's id and value

    // Replaced whole, never changed: read and written only through std::atomic_load and
    // std::atomic_store.
    std::shared_ptr<const juce::ValueTree> latest;

    JUCE_DECLARE_NON_COPYABLE (StateSnapshot)
};
} // namespace tessaline
