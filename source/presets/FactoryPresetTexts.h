#pragma once

namespace tessaline
{
struct FactoryPresetText
{
    const char* name;
    const char* document;
};

constexpr int numFactoryPresets = 17;

/** The built-in preset documents, each named the way it calls itself in its "currentPreset".
    Constant data: usable from any static initialiser. */
extern const FactoryPresetText factoryPresetTexts[numFactoryPresets];
} // namespace tessaline
