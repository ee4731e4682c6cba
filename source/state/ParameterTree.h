#pragma once

// The parameter tree, with one change to the framework's: the periodic write of the parameters'
// values into the state tree runs under a lock the owner names. A host restore on a worker thread
// sets the parameters under that lock; without it the write could read a parameter's value, the
// restore set the parameter anew, and the write's own tree callback set the parameter back to the
// value it had read, so the restore would lose that parameter.

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessaline
{
class ParameterTree : public juce::AudioProcessorValueTreeState
{
public:
    using juce::AudioProcessorValueTreeState::AudioProcessorValueTreeState;

    /** The lock the periodic write takes from now on; call on the message thread. */
    void writeValuesUnder (juce::CriticalSection& lock) noexcept { writeLock = &lock; }

private:
    // Replaces the framework's timer callback, which only writes the values into the tree
    // (copyState writes them the same way) and then changes its own interval: this one keeps
    // the interval the tree started with, a tenth of a second.
    void timerCallback() override
    {
        if (writeLock == nullptr)
        {
            copyState();
            return;
        }

        const juce::ScopedLock lock (*writeLock);
        copyState();
    }

    juce::CriticalSection* writeLock = nullptr; // message thread only
};
} // namespace tessaline
