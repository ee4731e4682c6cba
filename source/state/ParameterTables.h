#pragma once

// The one place that describes the 20 host parameters and the identifiers of the saved state.
// The processor, the preset manager and the editor all read these tables; entry i of every
// table belongs to parameter i. Internal linkage on purpose: each including file holds its own
// copy, built during static initialisation, and no code depends on which copy it reads.

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessaline
{
constexpr int numParameters = 20;

/** Parameter indices, in host order. */
enum ParameterIndex
{
    driveIndex = 0,
    freezeGateThresholdIndex,
    densityIndex,
    detailIndex,
    lowsIndex,
    highsIndex,
    tessalineBassIndex,
    gateToZeroIndex,
    lufsTargetIndex,
    lufsDriveIndex,
    aesLoudnessModeIndex,
    sixtySecondWindowIndex,
    truePeakIndex,
    masterOutIndex,
    codecIndex,
    monoBassIndex,
    brillianceIndex,
    presenceIndex,
    ituComplianceIndex,
    bassTightnessIndex
};

/** Kinds in parameterTypes. */
constexpr int continuousParameter = 0;
constexpr int switchParameter = 2;

// Parameter identifier and, at the same time, the name the host shows.
static const juce::String parameterNames[numParameters] {
    "Drive",
    "Freeze Gate Threshold",
    "Density",
    "Detail",
    "Lows",
    "Highs",
    "Tessaline Bass",
    "Gate to Zero",
    "LUFS Target",
    "LUFS Drive",
    "AES Loudness Mode",
    "60 second Window",
    "True Peak dBFS",
    "Master Out",
    "CODEC",
    "Mono Bass",
    "Brilliance",
    "Presence",
    "ITU Compliance",
    "Bass Tightness",
};

// Captions the editor prints under each control.
static const juce::String parameterCaptions[numParameters] {
    "DRIVE",
    "GATE",
    "DENSITY",
    "DETAIL",
    "LOWS",
    "HIGHS",
    "TESSALINE BASS",
    "GATE TO ZERO",
    "LUFS TARGET",
    "DRIVE",
    "LUFS DUAL MONO MODE",
    "LUFS MUSIC MODE",
    "TRUE PEAK dBFS",
    "MASTER OUT",
    "CODEC",
    "MONO BASS",
    "BRILLIANCE",
    "PRESENCE",
    "ITU COMPLIANCE",
    "TIGHT BASS",
};

static const juce::String parameterDescriptions[numParameters] {
    "Sets audio processing compression depth.",
    "Sets the Processing Gate threshold.",
    "Sets the amount of processing thickness applied to program audio.",
    "Sets how deep the Tessaline AI will dig to provide spectral consistency from source to source.",
    "Sets the overall amount of Low Frequency energy.",
    "Sets the overall amount of High Frequency energy.",
    "When engaged, Bass energy is treated by Tessaline AI to provide punch and percussion detail in low frequency content.",
    "Gating behavior can be set to freeze when below threshold, or to a Gate to Zero style behavior.",
    "Allows users to define the LUFS target for intended applications.",
    "If the user wishes to have the LUFS leveler work harder , or less, this control allows for the adjustment of this trade-off.",
    "Toggles Loudness Leveler On or Off",
    "Toggles Loudness Leveler control action between Dynamic or Tight.",
    "1770 LUFS control can be set to conform to the specs of the target services.",
    "Sets the output master level.",
    "Changes the CODEC used in Tessaline's processing.",
    "Processes low-end audio information to mono to improve CODEC performance.",
    "Brilliance control description...",
    "Presence control description...",
    "ITU Compliance control description...",
    "Bass tightness control description...",
};

// Unit text the editor appends to a knob's value; the parameters themselves carry no label.
static const juce::String parameterUnits[numParameters] {
    "dB", "dB", "%", "%", "dB", "dB", "", "", "", " LU",
    "", "", "dB", "dB", "", "", "dB", "dB", "%", "%",
};

// start, end, interval (skew 1). The switches' entries are never used.
static const juce::NormalisableRange<float> parameterRanges[numParameters] {
    { 0.0f, 35.0f, 0.5f },
    { -60.0f, 0.0f, 1.0f },
    { 0.0f, 100.0f, 1.0f },
    { 0.0f, 100.0f, 1.0f },
    { -6.0f, 6.0f, 0.1f },
    { -6.0f, 6.0f, 0.1f },
    { 0.0f, 3.0f, 1.0f },
    { 0.0f, 1.0f, 0.0f },
    { -25.0f, -7.0f, 0.1f },
    { -5.0f, 2.0f, 0.1f },
    { 0.0f, 1.0f, 0.0f },
    { 0.0f, 1.0f, 0.0f },
    { -3.0f, 0.0f, 0.1f },
    { -20.0f, 0.0f, 0.1f },
    { 0.0f, 3.0f, 1.0f },
    { 0.0f, 1.0f, 0.0f },
    { -3.0f, 3.0f, 0.1f },
    { -3.0f, 3.0f, 0.1f },
    { 0.0f, 100.0f, 1.0f },
    { 0.0f, 100.0f, 1.0f },
};

// Defaults in each parameter's own units; for a switch, non-zero means on.
static const float parameterDefaults[numParameters] {
    25.0f, -55.0f, 50.0f, 33.0f, 0.0f, 0.0f, 0.0f, 1.0f, -16.0f, 0.0f,
    0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 100.0f, 14.0f,
};

static const int parameterTypes[numParameters] {
    continuousParameter, continuousParameter, continuousParameter, continuousParameter,
    continuousParameter, continuousParameter, switchParameter,     switchParameter,
    continuousParameter, continuousParameter, switchParameter,     switchParameter,
    continuousParameter, continuousParameter, continuousParameter, switchParameter,
    continuousParameter, continuousParameter, continuousParameter, continuousParameter,
};

// ---------------------------------------------------------------------------------------------
// Identifiers of the saved state: the tree type / document root and its nine properties.
namespace stateIds
{
    static const juce::Identifier presetType { "TESSALINEK7v_PRESET" };
    static const juce::Identifier version { "version" };
    static const juce::Identifier currentPreset { "currentPreset" };
    static const juce::Identifier currentPresetDirectory { "currentPresetDirectory" };
    static const juce::Identifier isDefaultPreset { "isDefaultPreset" };
    static const juce::Identifier sizeRatio { "sizeRatio" };
    static const juce::Identifier selectedTab { "selectedTab" };
    static const juce::Identifier bypassToggle { "bypassToggle" };
    static const juce::Identifier levelsToggleA { "levelsToggleA" };
    static const juce::Identifier levelsToggleB { "levelsToggleB" };
} // namespace stateIds

/** The format version written into every state and preset file. */
static const juce::String productVersion { "2.1.0" };
} // namespace tessaline
