// The engine wrapper over the whole chain: how a host cuts the programme into blocks must not
// change a single output sample.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/TessalineProcessor.h"
#include "engine/EngineTestSignals.h"

namespace tessaline
{
namespace
{
    juce::AudioBuffer<float> toBuffer (const test::Stereo& s)
    {
        juce::AudioBuffer<float> buffer (2, s.size());
        for (int i = 0; i < s.size(); ++i)
        {
            buffer.setSample (0, i, (float) s.left[(size_t) i]);
            buffer.setSample (1, i, (float) s.right[(size_t) i]);
        }
        return buffer;
    }

    /** The programme through a freshly prepared engine in blocks of blockSize (the last one shorter). */
    juce::AudioBuffer<float> processInBlocks (const juce::AudioBuffer<float>& programme, int blockSize)
    {
        auto engine = std::make_unique<TessalineProcessor>();
        test::setParameterDefaults (engine->getParameters());
        engine->prepare ({ test::sampleRate, (juce::uint32) blockSize, 2 });

        auto work = programme;
        for (int start = 0; start < work.getNumSamples(); start += blockSize)
        {
            const auto length = std::min (blockSize, work.getNumSamples() - start);
            engine->process (juce::dsp::AudioBlock<float> (work.getArrayOfWritePointers(), 2, (size_t) start, (size_t) length));
        }
        return work;
    }

    TEST (TessalineProcessorChain, BlockSizeChangesNoOutputSample)
    {
        // Noise, and low tone bursts that start and stop in the middle of blocks.
        auto programme = test::pinkNoise (test::seconds (1.5), -10.0);
        const auto bursts = test::toneBursts (programme.size(), 150.0, -6.0, 700, 3001);
        for (int i = 0; i < programme.size(); ++i)
            programme.left[(size_t) i] += bursts.left[(size_t) i];
        const auto input = toBuffer (programme);

        const auto reference = processInBlocks (input, 512);
        float loudest = 0.0f;
        for (int i = 0; i < reference.getNumSamples(); ++i)
            loudest = std::max (loudest, std::abs (reference.getSample (0, i)));
        ASSERT_GT (loudest, 0.05f);

        for (const int blockSize : { 1, 64, 480 })
        {
            const auto out = processInBlocks (input, blockSize);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_EQ (out.getSample (c, i), reference.getSample (c, i))
                        << "blocks of " << blockSize << ", channel " << c << ", sample " << i;
        }
    }
} // namespace
} // namespace tessaline
