/*
 * Unit tests for the engine wrapper TessalineProcessor. They cover its behaviour before and after
 * prepare, its pass-through of blocks that are not stereo, one model step per sample, and how
 * meter and gate readings are published. TessalineProcessorTestAccess writes values into the
 * private model and then calls the wrapper's publishSample and publishBlock, as process does. That
 * lets a test fix exact meter values and check the readings without first finding a signal that
 * produces them. Each test gets a fresh engine from the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/TessalineProcessor.h"

namespace tessaline
{
/** Lets the tests stand in for the model's published values and run the wrapper's per-sample and
    per-block publication on them, as process does after each model step. */
struct TessalineProcessorTestAccess
{
    // Returns the live model by reference, so tests can read its clock and overwrite its published
    // values.
    static ProcessingModel& model (TessalineProcessor& p) { return p.model; }

    /** One block whose meter pairs (every meter alike) hold olderValues[i] at sample i. */
    static void publishMeterValues (TessalineProcessor& p, const std::vector<double>& olderValues)
    {
        // Each sample sets the first value of every meter pair and zeroes the second. It publishes
        // that sample, and after the loop it publishes the block with the sample count.
        for (size_t i = 0; i < olderValues.size(); ++i)
        {
            for (auto& pair : p.model.meterPairs)
                pair = { olderValues[i], 0.0 };
            p.publishSample (i);
        }
        p.publishBlock (olderValues.size());
    }

    static void publishOneSample (TessalineProcessor& p)
    {
        p.publishSample (0);
        // Publishes a one-sample block, enough for the gate flags set by a test to reach the
        // readings.
        p.publishBlock (1);
    }

    static int meterStreamLength (const TessalineProcessor& p)
    {
        // Gives 0 before any meter block exists, otherwise the first block's length, which the
        // re-prepare test expects to match the maximum block size.
        return p.meterBlocks.isEmpty() ? 0 : p.meterBlocks.getFirst()->getNumSamples();
    }
};

namespace
{
    using Access = TessalineProcessorTestAccess;

    class TessalineProcessorTest : public ::testing::Test
    {
    protected:
        void prepare (int maximumBlockSize, juce::uint32 channels = 2)
        {
            // The spec lists sample rate, maximum block size and channel count; every test runs at
            // 48 kHz.
            engine->prepare ({ 48000.0, (juce::uint32) maximumBlockSize, channels });
        }

        static juce::AudioBuffer<float> noiseBuffer (int channels, int samples)
        {
            juce::AudioBuffer<float> buffer (channels, samples);
            // A fixed seed keeps the input identical across runs; samples are uniform in [-1, 1).
            juce::Random random (1234);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < samples; ++i)
                    buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
            return buffer;
        }

        // Compares exactly with no tolerance, over a's channels and samples.
        static bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
        {
            for (int c = 0; c < a.getNumChannels(); ++c)
                for (int i = 0; i < a.getNumSamples(); ++i)
                    if (a.getSample (c, i) != b.getSample (c, i))
                        return false;
            return true;
        }

        void process (juce::AudioBuffer<float>& buffer)
        {
            // The audio block wraps the buffer's memory, so the engine processes it in place.
            engine->process (juce::dsp::AudioBlock<float> (buffer));
        }

        std::unique_ptr<TessalineProcessor> engine = std::make_unique<TessalineProcessor>();
    };

    TEST_F (TessalineProcessorTest, BeforePrepareNothingRunsAndMetersReadZero)
    {
        EXPECT_FALSE (engine->isPrepared());

        auto buffer = noiseBuffer (2, 256);
        const auto original = buffer;
        process (buffer);
        // Before prepare, process leaves the audio exactly as it was.
        EXPECT_TRUE (sameSamples (buffer, original));

        for (int m = 0; m < TessalineProcessor::numMeters; ++m)
            EXPECT_EQ (engine->getMeterLevel (m), 0.0f);
        for (int g = 0; g < TessalineProcessor::numGates; ++g)
            EXPECT_EQ (engine->getGateState (g), 0);
        EXPECT_EQ (engine->getMomentaryLoudness(), 0.0f);
        EXPECT_EQ (engine->getShortTermLoudness(), 0.0f);
        EXPECT_EQ (engine->getIntegratedLoudness(), 0.0f);
    }

    TEST_F (TessalineProcessorTest, AfterPrepareMetersReadTheFloorAndOutOfRangeIndicesZero)
    {
        prepare (512);
        EXPECT_TRUE (engine->isPrepared());

        // Once prepared, each meter starts at the -41 dB floor, while indices outside the meters
        // read 0.
        for (int m = 0; m < TessalineProcessor::numMeters; ++m)
            EXPECT_EQ (engine->getMeterLevel (m), -41.0f);
        EXPECT_EQ (engine->getMeterLevel (6), 0.0f);
        EXPECT_EQ (engine->getMeterLevel (-1), 0.0f);
    }

    TEST_F (TessalineProcessorTest, GateStateOutsideTheFiveGatesThrows)
    {
        prepare (512);
        for (int g = 0; g < TessalineProcessor::numGates; ++g)
            EXPECT_NO_THROW (engine->getGateState (g));
        // Unlike meter readings, an out-of-range gate index throws instead of returning 0.
        EXPECT_THROW (engine->getGateState (5), std::out_of_range);
        EXPECT_THROW (engine->getGateState (-1), std::out_of_range);
    }

    TEST_F (TessalineProcessorTest, BlocksThatAreNotStereoPassUntouchedAndKeepTheReadings)
    {
        prepare (512);
        auto stereo = noiseBuffer (2, 512);
        process (stereo);

        auto& model = Access::model (*engine);
        // Sets known readings first, so the later checks can tell whether the blocks that are not
        // stereo change them.
        model.gateFlags = { 1, 0, 1, 1, 0 };
        Access::publishMeterValues (*engine, std::vector<double> (64, -12.0));
        const auto sampleCounter = model.clock.sampleCounter;

        for (int channels : { 1, 3 })
        {
            auto buffer = noiseBuffer (channels, 256);
            const auto original = buffer;
            process (buffer);

            EXPECT_TRUE (sameSamples (buffer, original)) << channels << " channels";
            // A mono or three-channel block does not step the model, so the sample clock stays
            // where it was.
            EXPECT_EQ (model.clock.sampleCounter, sampleCounter) << channels << " channels";
            for (int m = 0; m < TessalineProcessor::numMeters; ++m)
                EXPECT_NEAR (engine->getMeterLevel (m), -12.0f, 1e-4f);
            EXPECT_EQ (engine->getGateState (0), 1);
            EXPECT_EQ (engine->getGateState (1), 0);
            EXPECT_EQ (engine->getGateState (3), 1);
        }

        // An empty stereo block measures nothing either.
        juce::AudioBuffer<float> empty (2, 0);
        // A stereo block with zero samples also leaves the readings alone.
        process (empty);
        EXPECT_NEAR (engine->getMeterLevel (0), -12.0f, 1e-4f);
    }

    TEST_F (TessalineProcessorTest, StereoBlocksRunTheModelOncePerSample)
    {
        prepare (512);
        auto& model = Access::model (*engine);
        const auto sampleCounter = model.clock.sampleCounter;

        for (int blockSize : { 512, 100, 1 })
        {
            auto buffer = noiseBuffer (2, blockSize);
            process (buffer);
        }
        // 512 + 100 + 1 = 613, one model step per sample whatever the block size.
        EXPECT_EQ (model.clock.sampleCounter, sampleCounter + 613u);
        // The loudness getters return the model's values cast to float: the integrated display
        // value and the older half of the momentary and short-term pairs.
        EXPECT_EQ (engine->getIntegratedLoudness(), (float) model.integratedDisplay);
        EXPECT_EQ (engine->getMomentaryLoudness(), (float) model.momentaryPair.older);
        EXPECT_EQ (engine->getShortTermLoudness(), (float) model.shortTermPair.older);
    }

    TEST_F (TessalineProcessorTest, MeterPeaksLookAtTheFirst128SamplesOfTheBlock)
    {
        struct Case
        {
            int blockSize;
            int loudSample; // -3 dB here, -30 dB everywhere else
            float expectedDb;
        };
        // The reading is the peak of the first 128 samples of a block. A block of up to 128
        // samples is therefore seen whole, and a loud sample at index 128 or later is missed.
        const Case cases[] = {
            { 64, 63, -3.0f },    // a short block is seen whole
            { 100, 99, -3.0f },
            { 512, 127, -3.0f },  // the last sample of the window
            { 512, 128, -30.0f }, // the first sample after it
            { 512, 400, -30.0f },
        };

        prepare (512);
        for (const auto& c : cases)
        {
            std::vector<double> values ((size_t) c.blockSize, -30.0);
            values[(size_t) c.loudSample] = -3.0;
            // Each case publishes a fresh block, so the previous case's peak does not carry over.
            Access::publishMeterValues (*engine, values);

            for (int m = 0; m < TessalineProcessor::numMeters; ++m)
                EXPECT_NEAR (engine->getMeterLevel (m), c.expectedDb, 1e-4f)
                    << c.blockSize << " samples, loud at " << c.loudSample;
        }
    }

    TEST_F (TessalineProcessorTest, MeterReadingsStopAtMinus41)
    {
        struct Case
        {
            double valueDb;
            float expectedDb;
        };
        // Values below -41 dB, minus infinity and NaN all read -41. Values at or above the floor
        // pass through unchanged, including those above 0 dB.
        const Case cases[] = {
            { -100.0, -41.0f }, // silenced meter sample
            { -std::numeric_limits<double>::infinity(), -41.0f },
            { std::numeric_limits<double>::quiet_NaN(), -41.0f },
            { -60.0, -41.0f },
            { -40.5, -40.5f },
            { 0.0, 0.0f },
            { 2.5, 2.5f },
        };

        prepare (512);
        for (const auto& c : cases)
        {
            Access::publishMeterValues (*engine, std::vector<double> (512, c.valueDb));
            EXPECT_NEAR (engine->getMeterLevel (0), c.expectedDb, 1e-4f) << c.valueDb << " dB";
        }
    }

    TEST_F (TessalineProcessorTest, SecondPrepareReinitialisesResizesAndClearsTheGateStates)
    {
        prepare (512);
        auto buffer = noiseBuffer (2, 512);
        process (buffer);

        auto& model = Access::model (*engine);
        // Sets every gate and publishes once, so there is a nonzero gate state for the second
        // prepare to clear.
        model.gateFlags = { 1, 1, 1, 1, 1 };
        Access::publishOneSample (*engine);
        EXPECT_EQ (engine->getGateState (4), 1);

        const auto sampleCounter = model.clock.sampleCounter;
        // Prepares again with a smaller maximum block size.
        prepare (64);

        // The second prepare resizes the meter stream to the new maximum block size and clears
        // every gate state.
        EXPECT_EQ (Access::meterStreamLength (*engine), 64);
        for (int g = 0; g < TessalineProcessor::numGates; ++g)
            EXPECT_EQ (engine->getGateState (g), 0);
        // The sample clock keeps its count across the second prepare.
        EXPECT_EQ (model.clock.sampleCounter, sampleCounter);
        // The input noise generator's state equals this expected value after the second prepare.
        EXPECT_EQ (model.noise.inputNoise.state, 470211272u);

        auto shortBuffer = noiseBuffer (2, 64);
        process (shortBuffer);
        // The resized engine then processes a block of its new maximum size and steps the model 64
        // times.
        EXPECT_EQ (model.clock.sampleCounter, sampleCounter + 64u);
    }
} // namespace
} // namespace tessaline
