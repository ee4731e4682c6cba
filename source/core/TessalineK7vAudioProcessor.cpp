#include "core/TessalineK7vAudioProcessor.h"
TessalineK7vAudioProcessor::TessalineK7vAudioProcessor()
    : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true)) {}
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TessalineK7vAudioProcessor(); }
