#pragma once

// Helpers for every test that drives components: deliver the messages that buttons and
// asynchronous callbacks post, and tell whether windows can go on a display.

#include <juce_gui_basics/juce_gui_basics.h>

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

inline bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}
} // namespace tessaline::test
