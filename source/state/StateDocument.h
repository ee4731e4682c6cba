#pragma once

// Helpers for turning a saved document (host state or preset file) into the processor's
// state tree.

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessaline
{
/** Prepares `incoming` for AudioProcessorValueTreeState::replaceState so that every parameter
    ends up with a value the tree states.

    The parameter tree resets a parameter that no child names to its default, and leaves a
    child without "value" until the parameter next changes, so a document saved in between
    would list the id alone. Therefore: for each parameter that no child of `incoming` names
    (the parameter tree binds a child of any type by its "id"), a PARAM child holding the
    parameter's current value is appended, after the document's own children and in ascending
    id order; a child that names a parameter but holds no "value" gets the default the
    parameter is about to take. Children that name no parameter are left as they are. */
void addMissingParameters (juce::ValueTree& incoming, juce::AudioProcessorValueTreeState& parameters);

/** The tree with the given type: `tree` itself when its type already matches exactly,
    otherwise a copy with the same properties and children under `type`. */
juce::ValueTree withType (const juce::ValueTree& tree, const juce::Identifier& type);
} // namespace tessaline
