#pragma once

// What a host save reads. Hosts save from worker threads (autosave, background project saves)
// while the message thread opens and closes the editor, whose components listen to the state
// tree: a save that read or wrote that tree, or called its listeners, would race with them. So
// every change to the tree refreshes a private copy, on the thread that made the change, and a
// save builds its document from the latest copy and the parameters' current values alone.
//
// A host may restore on a worker thread too. That restore leaves the live tree to the message
// thread and is held here until the message thread has put it in place, so a save in between
// gives the restored document, not the tree it is about to replace.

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

    /** Guards the held restore. A restore holds it from the first parameter it sets until its
        document is held, and the message thread while it puts a held document in place and
        while the parameter tree writes the parameters' values into its state, so two restores
        never interleave and no write sets back a parameter a restore has just set. Never taken
        on the audio thread. */
    juce::CriticalSection& getRestoreLock() const noexcept { return restoreLock; }

    /** From now on saves give this document (with the parameters' current values), until it is
        taken or dropped. Replaces a document held before. Call with the restore lock held. */
    void holdRestoredDocument (juce::ValueTree document);

    /** The held document with the parameters' current values written in, no longer held; an
        invalid tree when none is held. Call with the restore lock held. */
    juce::ValueTree takeRestoredDocument();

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

    mutable juce::CriticalSection restoreLock;
    juce::ValueTree heldRestore; // only under restoreLock

    JUCE_DECLARE_NON_COPYABLE (StateSnapshot)
};
} // namespace tessaline
