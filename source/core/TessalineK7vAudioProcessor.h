#pragma once

// The plug-in's audio processor: owns the parameter tree, the engine, the dry/wet mixer that
// keeps the dry path aligned with the reported latency, and the input/output level meters.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

#include "core/LevelMeter.h"
#include "core/MessageThreadCall.h"
#include "core/ParameterPush.h"
#include "state/ParameterTables.h"
#include "state/ParameterTree.h"
#include "state/StateSnapshot.h"
#include "core/EngineHandle.h"
#include "presets/PresetManager.h"

class TessalineK7vAudioProcessor : public juce::AudioProcessor,
                                   public tessaline::PresetManager::Listener
{
public:
    /** The latency reported to the host; the dry path is delayed by the same amount. */
    static constexpr int latencySamples = 108;

    TessalineK7vAudioProcessor();
    ~TessalineK7vAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** A preset was loaded or saved: the next block pushes every parameter. */
    void currentPresetChanged (const juce::String& presetName) override;

    /** The product's own bypass switch; remembered in the state as "bypassToggle". */
    void setBypass (bool on);

    /** Input (false) or output (true) metering; `which` names the editor panel whose choice
        is remembered ("levelsToggleA" for 0, "levelsToggleB" otherwise). */
    void setLevelsToggle (bool showOutput, int which);

    /** Displayed levels in dB; -61 before the first prepareToPlay and for a mono layout. */
    float getPeakLevel (int channel);
    float getRmsLevel (int channel);

    // What the editor reads. Each value is a single atomic, read whole; values of different
    // blocks may be combined.
    bool isBypassed() const noexcept { return bypassed.load(); }
    bool isMeteringOutput() const noexcept { return levelsToggle.load(); }
    float getMeterLevel (int index) const noexcept;
    int getGateState (int index) const;
    float getMomentaryLoudness() const noexcept;
    float getShortTermLoudness() const noexcept;
    float getIntegratedLoudness() const noexcept;
    tessaline::PresetManager& getPresetManager() noexcept { return *presetManager; }

    /** The parameter tree: the editor's attachments bind to it and its state holds the view
        properties ("sizeRatio", "selectedTab", the levels toggles). */
    tessaline::ParameterTree apvts;

protected:
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

private:
    friend struct ProcessorTestAccess;

    std::atomic<bool> isPrepared { false };
    std::atomic<bool> bypassed { false };
    std::atomic<bool> levelsToggle { false };
    std::atomic<bool> presetChanged { false };
    juce::UndoManager undoManager;
    tessaline::EngineHandle engine { tessaline::makeEngine() };
    tessaline::ParameterSnapshot parameterSnapshot;

    // What a host save reads, on whatever thread it calls from.
    tessaline::StateSnapshot stateSnapshot { apvts };

    // Created at the end of construction, reset first in the destructor.
    std::unique_ptr<tessaline::PresetManager> presetManager;

    // Parameter push into the engine inputs.
    void findEngineInputFeeds();
    tessaline::ParameterSnapshot readParameterSnapshot() const noexcept;
    void pushAllParameters() noexcept;
    void pushChangedParameters() noexcept;
    void applyStateToEngine() noexcept;
    void setWetProportionFromBypass (bool bypass) noexcept;

    // State.
    void ensureStateProperties();
    void takeParameterValues (const juce::ValueTree& document);
    void applyHeldRestore();

    // Audio.
    int clearExtraOutputsAndSanitise (juce::AudioBuffer<float>& buffer) noexcept;
    void feedLevelMeters (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    float getLevel (tessaline::LevelMeter& meter, int channel);

    juce::dsp::DryWetMixer<float> dryWetMixer { latencySamples };

    const int peakWindowLength = 50;
    const int rmsWindowLength = 14400;
    const float peakReleaseSeconds = 0.7f;
    const float rmsReleaseSeconds = 0.7f;
    tessaline::LevelMeter peakMeter { tessaline::LevelMeter::Measure::peak, peakWindowLength, peakReleaseSeconds };
    tessaline::LevelMeter rmsMeter { tessaline::LevelMeter::Measure::rms, rmsWindowLength, rmsReleaseSeconds };

    std::array<std::atomic<float>*, tessaline::numParameters> rawParameterValues {};
    std::array<std::atomic<float>*, tessaline::numEngineInputs> engineInputFeeds {}; // by engine input; nullptr: no feed
    int preparedBlockSize = 0;
    int preparedChannels = 0;

    // A restore on another thread is put in place on the message thread; declared last, so it
    // is cancelled before anything it uses goes.
    tessaline::MessageThreadCall heldRestoreCall { [this] { applyHeldRestore(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessalineK7vAudioProcessor)
};
