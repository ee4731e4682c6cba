#pragma once

// Helpers for the editor tests: the processor's editor built headlessly, and a way to deliver
// the messages that buttons and asynchronous callbacks post.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "core/TessalineK7vAudioProcessor.h"
#include "editor/TessalineK7vAudioProcessorEditor.h"
#include "state/ParameterTables.h"

namespace juce
{
// The framework's own step of its dispatch loop (the loop itself needs modal loops enabled).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace tessaline::test
{
/** Delivers every message posted so far, and those that delivering them posts. */
inline void deliverPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

inline std::unique_ptr<TessalineK7vAudioProcessorEditor> openEditor (TessalineK7vAudioProcessor& processor)
{
    return std::unique_ptr<TessalineK7vAudioProcessorEditor> (
        dynamic_cast<TessalineK7vAudioProcessorEditor*> (processor.createEditorIfNeeded()));
}

/** A click as the user makes it: the button toggles itself, then calls its owner. */
inline void click (juce::Button& button)
{
    button.triggerClick();
    deliverPendingMessages();
}

inline juce::var stateProperty (TessalineK7vAudioProcessor& processor, const juce::Identifier& id)
{
    return processor.apvts.state.getProperty (id);
}
} // namespace tessaline::test
