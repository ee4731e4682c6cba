#pragma once

// The one reader of saved documents (host state, preset files, factory texts) and the helpers
// that turn what it reads into the processor's state tree.
//
// Everything that reaches the reader may be hostile: a host hands back whatever a project file
// holds, and a preset file is whatever sits in a folder. The framework's XML reader recurses once
// per nesting level and its number readers overflow on long exponents, so a document is checked
// by a flat scan before the framework sees it, and numbers that the framework would read later
// are replaced by text it reads safely.

#include <cstddef>
#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessaline
{
/** Largest document read, in bytes of text (a real state is about 1.5 KB). */
constexpr std::size_t maxDocumentBytes = 1u << 20;

/** Deepest element nesting read: the root is level 1 and its PARAM children level 2; the rest
    leaves room for children a document made elsewhere may carry along. */
constexpr int maxDocumentDepth = 16;

/** Reads a decimal number: optional spaces, an optional sign, digits with an optional decimal
    point, an optional exponent, optional spaces, and nothing else. Empty when the text is not
    such a number or its value does not fit a finite double (a value too small to represent
    reads as zero). "nan", "inf" and hexadecimal are not numbers here. */
std::optional<double> parseNumberText (juce::StringRef text);

/** The text a double value gets in a written state, the form the framework reads back safely. */
juce::String canonicalNumberText (double value);

/** True when the UTF-8 text (ending at its first null) is a document the reader may hand to the
    framework's parser: at most maxDocumentBytes, elements nested at most maxDocumentDepth deep,
    no document type declaration, no repeated attribute in an element, only the predefined and
    numeric character references (naming a valid character), everything quoted and closed. The
    scan stops at the end of the root element, as the framework's reader does, and never
    recurses. */
bool isReadableDocumentText (const char* utf8Text);

/** Reads a document from raw bytes (UTF-8, or UTF-16 with a byte-order mark; text ends at the
    first null byte otherwise). Returns a tree of the given type, or an invalid tree when the
    document is refused: too large, too deep or malformed (see isReadableDocumentText), not XML,
    a root tag that differs from `type` other than in letter case, or a tree that could not be
    written back within maxDocumentBytes. A root tag differing only in case is renamed to `type`.
    Number-valued preset and view properties whose text the framework could not read safely are
    dropped, so they count as missing. */
juce::ValueTree readStateDocument (const void* data, std::size_t sizeInBytes, const juce::Identifier& type);

/** readStateDocument on the document inside a host state block (the framework's wrapper: a magic
    number, the text length, the UTF-8 text). Invalid tree for anything else. */
juce::ValueTree readHostStateBlock (const void* data, int sizeInBytes, const juce::Identifier& type);

/** The ids of the parameters the parameter tree manages, in the processor's order. */
juce::StringArray treeParameterIds (const juce::AudioProcessorValueTreeState& parameters);

/** Writes a parameter's value into a state document as the parameter tree writes it into its own
    state: into the last child naming the parameter (the one the tree binds), unless that child
    already holds the value. A document without such a child is left as it is. */
void writeParameterValue (juce::ValueTree& document, const juce::String& id, float value);

/** Prepares `incoming` for AudioProcessorValueTreeState::replaceState so that every parameter
    ends up with a finite value the tree states, as text the framework reads safely.

    The parameter tree resets a parameter that no child names to its default, and leaves a
    child without "value" until the parameter next changes, so a document saved in between
    would list the id alone. Therefore: for each parameter that no child of `incoming` names
    (the parameter tree binds a child of any type by its "id"), a PARAM child holding the
    parameter's current value is appended, after the document's own children and in ascending
    id order; a child that names a parameter but holds no "value" gets the default the
    parameter is about to take; a child whose "value" is not a finite number gets the
    parameter's current value, as if the child were missing; every other value of a child
    naming a parameter is rewritten as canonicalNumberText. Children that name no parameter are
    left as they are. */
void addMissingParameters (juce::ValueTree& incoming, juce::AudioProcessorValueTreeState& parameters);

/** The same, with the current values read from `current`, a document as the parameter tree's
    flushed copy gives it, instead of from the live tree: reads nothing of the live tree, so it
    may run on any thread. */
void addMissingParameters (juce::ValueTree& incoming, juce::AudioProcessorValueTreeState& parameters,
                           const juce::ValueTree& current);

/** The tree with the given type: `tree` itself when its type already matches exactly,
    otherwise a copy with the same properties and children under `type`. */
juce::ValueTree withType (const juce::ValueTree& tree, const juce::Identifier& type);
} // namespace tessaline
