#include "state/StateSnapshot.h"

#include "state/StateDocument.h"

namespace tessaline
{
StateSnapshot::StateSnapshot (juce::AudioProcessorValueTreeState& parameters) : tree (parameters.state)
{
    for (const auto& id : treeParameterIds (parameters))
        values.emplace_back (id, parameters.getRawParameterValue (id));

    refresh();

    // The parameter tree's own state object: replacing the state redirects its listeners.
    tree.addListener (this);
}

StateSnapshot::~StateSnapshot()
{
    tree.removeListener (this);
}

void StateSnapshot::refresh()
{
    std::atomic_store (&latest, std::shared_ptr<const juce::ValueTree> (std::make_shared<juce::ValueTree> (tree.createCopy())));
}

juce::ValueTree StateSnapshot::makeDocument() const
{
    const juce::ScopedLock lock (restoreLock);

    // A copy of the copy: the latest one may be read by another save at the same time.
    auto document = heldRestore.isValid() ? heldRestore.createCopy() : std::atomic_load (&latest)->createCopy();

    for (const auto& [id, value] : values)
        writeParameterValue (document, id, value->load());

    return document;
}

void StateSnapshot::holdRestoredDocument (juce::ValueTree document)
{
    heldRestore = std::move (document);
}

juce::ValueTree StateSnapshot::takeRestoredDocument()
{
    auto document = std::move (heldRestore);
    heldRestore = {};

    // Host automation since the restore counts, as it would have on the live tree.
    if (document.isValid())
        for (const auto& [id, value] : values)
            writeParameterValue (document, id, value->load());

    return document;
}
} // namespace tessaline
