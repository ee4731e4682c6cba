/*
 * Sets up the processor with stereo buses, the parameter tree and its cached raw values, engine
 * inputs taken from the initial state, and a preset manager whose changes flag a full parameter
 * push for the next block. It reports a fixed latency and delays the mixer's dry path by the same
 * amount. setBypass and setLevelsToggle set an atomic that the audio thread reads, and record the
 * choice in the state tree.
 */
#include "core/TessalineK7vAudioProcessor.h"

#include "core/ParameterLayout.h"
#include "editor/TessalineK7vAudioProcessorEditor.h"

TessalineK7vAudioProcessor::TessalineK7vAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager, tessaline::stateIds::presetType, tessaline::createParameterLayout())
{
    // The pointers are indexed in parameter table order.
    for (int i = 0; i < tessaline::numParameters; ++i)
        rawParameterValues[(size_t) i] = apvts.getRawParameterValue (tessaline::parameterNames[i]);

    // The tree is handed the restore lock that setStateInformation and applyHeldRestore take.
    apvts.writeValuesUnder (stateSnapshot.getRestoreLock());

    // Feeds must exist first, because applyStateToEngine dereferences them; ensureStateProperties
    // sets bypassed from the state.
    findEngineInputFeeds();
    ensureStateProperties();
    applyStateToEngine();

    // After the state defaults, so the manager finds the preset properties to bind to.
    presetManager = std::make_unique<tessaline::PresetManager> (apvts);
    presetManager->addListener (this);

    setLatencySamples (latencySamples);
    // This matches the reported latency, so the dry and processed signals line up.
    dryWetMixer.setWetLatency ((float) latencySamples);
}

TessalineK7vAudioProcessor::~TessalineK7vAudioProcessor()
{
    // It listens to the state tree and calls back into this object: it goes before either.
    presetManager.reset();
}

const juce::String TessalineK7vAudioProcessor::getName() const { return "TessalineK7v"; }
double TessalineK7vAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TessalineK7vAudioProcessor::acceptsMidi() const { return false; }
bool TessalineK7vAudioProcessor::producesMidi() const { return false; }
bool TessalineK7vAudioProcessor::isMidiEffect() const { return false; }
bool TessalineK7vAudioProcessor::hasEditor() const { return true; }
int TessalineK7vAudioProcessor::getNumPrograms() { return 1; }
int TessalineK7vAudioProcessor::getCurrentProgram() { return 0; }
void TessalineK7vAudioProcessor::setCurrentProgram (int) {}
const juce::String TessalineK7vAudioProcessor::getProgramName (int) { return {}; }
void TessalineK7vAudioProcessor::changeProgramName (int, const juce::String&) {}
void TessalineK7vAudioProcessor::releaseResources() {}

juce::AudioProcessorEditor* TessalineK7vAudioProcessor::createEditor()
{
    return new TessalineK7vAudioProcessorEditor (*this);
}

bool TessalineK7vAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // Only mono to mono and stereo to stereo are accepted; mono in with stereo out is refused.
    return layouts.getMainInputChannelSet() == output;
}

void TessalineK7vAudioProcessor::currentPresetChanged (const juce::String&)
{
    // processBlock clears this with a compare-exchange and then pushes every parameter once.
    presetChanged = true;
}

void TessalineK7vAudioProcessor::setBypass (bool on)
{
    bypassed = on;
    apvts.state.setProperty (tessaline::stateIds::bypassToggle, bypassed.load(), nullptr);
}

void TessalineK7vAudioProcessor::setLevelsToggle (bool showOutput, int which)
{
    // One atomic serves both panels; `which` only picks the state property that remembers the
    // choice.
    levelsToggle = showOutput;
    apvts.state.setProperty (which != 0 ? tessaline::stateIds::levelsToggleB : tessaline::stateIds::levelsToggleA,
                             showOutput,
                             nullptr);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TessalineK7vAudioProcessor();
}
