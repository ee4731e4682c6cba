#pragma once

// Helpers for the editor tests: the processor's editor built headlessly, and a click as the
// user makes it (with the message delivery from GuiTestSupport).

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "core/TessalineK7vAudioProcessor.h"
#include "editor/TessalineK7vAudioProcessorEditor.h"
#include "state/ParameterTables.h"
#include "support/GuiTestSupport.h"

namespace tessaline::test
{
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
