#include "state/StateDocument.h"

namespace tessaline
{
namespace
{
    const juce::Identifier parameterType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };
} // namespace

void addMissingParameters (juce::ValueTree& incoming, juce::AudioProcessorValueTreeState& parameters)
{
    // Flushed, so a value set a moment ago is the one kept.
    const auto current = parameters.copyState();

    juce::StringArray ids;

    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (parameters.getParameter (ranged->paramID) == ranged)
                ids.add (ranged->paramID);

    ids.sort (false); // the parameter tree's own order: ascending code points

    for (const auto& id : ids)
    {
        auto* parameter = parameters.getParameter (id);
        auto named = false;

        for (auto child : incoming)
        {
            if (child.getProperty (idProperty).toString() != id)
                continue;

            named = true;

            if (! child.hasProperty (valueProperty))
                child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        }

        if (named)
            continue;

        auto value = current.getChildWithProperty (idProperty, id).getProperty (valueProperty);

        if (value.isVoid())
            value = parameters.getRawParameterValue (id)->load();

        juce::ValueTree child (parameterType);
        child.setProperty (idProperty, id, nullptr);
        child.setProperty (valueProperty, value, nullptr);
        incoming.appendChild (child, nullptr);
    }
}

juce::ValueTree withType (const juce::ValueTree& tree, const juce::Identifier& type)
{
    if (tree.hasType (type))
        return tree;

    juce::ValueTree renamed (type);
    renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
    return renamed;
}
} // namespace tessaline
