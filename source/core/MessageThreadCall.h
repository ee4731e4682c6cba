#pragma once

// A function the message thread runs soon after any thread asks for it; asked again before it
// has run, it runs once. Asked for after this object has gone, it never runs.

#include <juce_events/juce_events.h>

#include <functional>
#include <utility>

namespace tessaline
{
class MessageThreadCall : private juce::AsyncUpdater
{
public:
    explicit MessageThreadCall (std::function<void()> functionToCall) : function (std::move (functionToCall)) {}
    ~MessageThreadCall() override { cancelPendingUpdate(); }

    /** Any thread but the audio thread: posting may allocate. */
    void request() { triggerAsyncUpdate(); }

private:
    void handleAsyncUpdate() override { function(); }

    std::function<void()> function;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadCall)
};
} // namespace tessaline
