#pragma once

#include <juce_core/juce_core.h>

namespace tessaline
{
/** True for a file that may be listed and read as a preset: a regular file (or a link to one) of
    at most maxDocumentBytes. A pipe, a device or a link to one never is: opening it for reading
    could block the message thread for ever. */
bool isPresetFileCandidate (const juce::File& file);

/** Reads a preset file candidate whole into `bytes`. False, with nothing read, when the file is
    not a candidate at the moment it is opened. Never blocks on a special file. */
bool readPresetFileBytes (const juce::File& file, juce::MemoryBlock& bytes);
} // namespace tessaline
