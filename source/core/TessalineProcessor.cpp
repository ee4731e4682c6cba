#include "core/TessalineProcessor.h"

#include <algorithm>
#include <cmath>

#include "core/EngineHandle.h"

namespace tessaline
{
namespace
{
    constexpr int numMeterStreamChannels = 1;
    constexpr float meterStreamStartValue = 1.0f;
    constexpr double meterSilenceDb = -100.0; // at or below: a meter sample of 0
    constexpr float meterFloorDb = -41.0f;
} // namespace

TessalineProcessor::TessalineProcessor()
{
    // The model is zero-filled by its member initialisers.
    for (auto& peak : meterPeaks)
        peak.store (0.0f, std::memory_order_relaxed);
    for (auto& gate : gateStates)
        gate = 0;

    model.initialise();
}

TessalineProcessor::~TessalineProcessor()
{
    model.terminate();
}

void EngineDeleter::operator() (TessalineProcessor* engine) const noexcept
{
    delete engine;
}

EngineHandle makeEngine()
{
    return EngineHandle (new TessalineProcessor());
}

void TessalineProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    processSpec = spec;
    model.initialise();

    meterBlocks.clear();
    for (int m = 0; m < numMeters; ++m)
    {
        auto* stream = meterBlocks.add (new juce::AudioBuffer<float> (numMeterStreamChannels,
                                                                      (int) spec.maximumBlockSize));
        juce::FloatVectorOperations::fill (stream->getWritePointer (0), meterStreamStartValue,
                                           stream->getNumSamples());
        meterStreams[(size_t) m] = stream->getWritePointer (0);
    }
    meteredLength = std::min (peakLength, (int) spec.maximumBlockSize);

    for (auto& gate : gateStates)
        gate = 0;
    blockPeaks.fill (0.0f);

    prepared = true;
}

void TessalineProcessor::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! prepared || block.getNumChannels() != 2)
        return;

    const auto numSamples = block.getNumSamples();
    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);

    for (size_t i = 0; i < numSamples; ++i)
    {
        model.inputLeft = (double) left[i];
        model.inputRight = (double) right[i];
        model.step (parameters);
        left[i] = (float) model.outputLeft;
        right[i] = (float) model.outputRight;
        publishSample (i);
    }

    // An empty block measured nothing: the readings of the last block stand.
    if (numSamples > 0)
        publishBlock (numSamples);
}

void TessalineProcessor::publishSample (size_t index) noexcept
{
    // Only the first peakLength samples of each stream reach a peak, so only they are written; the
    // peak is taken as they are. The framework never hands over more than the prepared maximum;
    // should a host do so, the samples beyond it are processed but not metered.
    if ((int) index < meteredLength)
    {
        for (int m = 0; m < numMeters; ++m)
        {
            // The meter values move in steps of 0.1 dB and mostly stand still: the level of the last
            // value is reused while it stands (NaN never compares equal, so it is always recomputed).
            const auto v = model.meterPairs[(size_t) m].older;
            auto& memo = meterLevelMemo[(size_t) m];
            if (! (v == memo.valueDb))
                memo = { v, v > meterSilenceDb ? (float) std::pow (10.0, 0.05 * v) : 0.0f };
            meterStreams[(size_t) m][index] = memo.level;
            blockPeaks[(size_t) m] = std::max (blockPeaks[(size_t) m], std::abs (memo.level));
        }
    }

    // A store of the value already held is invisible to the reader; skipping it saves a full fence
    // per gate and sample.
    for (size_t g = 0; g < gateStates.size(); ++g)
    {
        const auto state = (int) model.gateFlags[g];
        if (gateStates[g].load (std::memory_order_relaxed) != state)
            gateStates[g] = state;
    }
}

void TessalineProcessor::publishBlock (size_t) noexcept
{
    // The peaks over the block's first samples were taken as they were written.
    if (meteredLength > 0)
        for (int m = 0; m < numMeters; ++m)
        {
            meterPeaks[(size_t) m].store (blockPeaks[(size_t) m], std::memory_order_relaxed);
            blockPeaks[(size_t) m] = 0.0f;
        }

    momentaryLoudness.store ((float) model.momentaryPair.older, std::memory_order_relaxed);
    shortTermLoudness.store ((float) model.shortTermPair.older, std::memory_order_relaxed);
    integratedLoudness.store ((float) model.integratedDisplay, std::memory_order_relaxed);
}

float TessalineProcessor::getMeterLevel (int index) const noexcept
{
    if (! prepared || index < 0 || index >= numMeters)
        return 0.0f;

    const auto p = meterPeaks[(size_t) index].load (std::memory_order_relaxed);
    if (! (p > 0.0f))
        return meterFloorDb;

    return std::max (meterFloorDb, 20.0f * std::log10 (p));
}

int TessalineProcessor::getGateState (int index) const
{
    return gateStates.at ((size_t) index).load();
}

float TessalineProcessor::getMomentaryLoudness() const noexcept
{
    return momentaryLoudness.load (std::memory_order_relaxed);
}

float TessalineProcessor::getShortTermLoudness() const noexcept
{
    return shortTermLoudness.load (std::memory_order_relaxed);
}

float TessalineProcessor::getIntegratedLoudness() const noexcept
{
    return integratedLoudness.load (std::memory_order_relaxed);
}
} // namespace tessaline
