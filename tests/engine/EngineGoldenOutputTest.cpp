// Guards the whole chain's output against unintended change, bit for bit. Speed work on the engine must
// leave every output, meter, gate flag and loudness value exactly as it was; this test runs the model
// over four seconds of a fixed programme with parameter changes and compares one hash per half-second
// segment with the hashes recorded from the straightforward code.
//
// When the chain's behaviour changes on purpose (a stage is finished or corrected, a branch with such a
// change is merged), the recorded hashes change legitimately. Regenerate them before any further speed
// work, so that the reference is always the unoptimised behaviour of the current chain:
//     ./build/tests/engine_tests --gtest_filter='EngineGoldenOutput.*'
// prints every segment's actual hash on failure, in the form of the table below; paste them in.
// The hashes depend on the C library's transcendental functions, so they belong to the build
// platform (Debian 12, glibc, x86-64 without fast-math).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/ProcessingModel.h"

namespace tessaline
{
namespace
{
    constexpr int segmentLength = 24000; // half a second at 48 kHz
    constexpr int numSegments = 8;

    /** 64-bit FNV-1a over the bit patterns of doubles: any difference, -0.0 against 0.0 included. */
    struct BitHash
    {
        std::uint64_t value = 0xcbf29ce484222325ull;

        void add (double x) noexcept
        {
            std::uint64_t bits;
            std::memcpy (&bits, &x, sizeof bits);
            for (int i = 0; i < 8; ++i)
            {
                value ^= (bits >> (8 * i)) & 0xffu;
                value *= 0x100000001b3ull;
            }
        }
    };

    /** The programme: coloured noise, three tones at different levels per channel, and bursts with
        silence between them. Integer noise and a rotating phasor keep it the same on every run. */
    class Programme
    {
    public:
        std::array<double, 2> next (int segment) noexcept
        {
            state = state * 1664525u + 1013904223u;
            const auto white = (double) (state >> 8) / 8388608.0 - 1.0;
            coloured = 0.9 * coloured + 0.1 * white;

            const auto t = (double) sampleIndex++;
            const auto low = std::sin (2.0 * pi * 55.0 * t / rate);
            const auto mid = std::sin (2.0 * pi * 1000.0 * t / rate);
            const auto high = std::sin (2.0 * pi * 9000.0 * t / rate);

            // 60 ms bursts every 250 ms in segments 4, 5 and 7; silence elsewhere in them.
            const auto inBurst = (sampleIndex % 12000) < 2880;
            const auto burstSegment = segment == 4 || segment == 5 || segment == 7;
            const auto gate = burstSegment ? (inBurst ? 1.0 : 0.0) : 1.0;
            const auto level = segment == 5 ? 0.02 : 1.0; // a quiet passage for the gates

            const auto left = level * gate * (0.5 * coloured + 0.3 * low + 0.1 * mid + 0.02 * high);
            const auto right = level * gate * (0.12 * white + 0.2 * low + 0.15 * mid + 0.05 * high);
            return { left, right };
        }

    private:
        static constexpr double pi = 3.141592653589793;
        static constexpr double rate = 48000.0;
        std::uint32_t state = 0x1234567u;
        double coloured = 0.0;
        std::int64_t sampleIndex = 0;
    };

    /** The parameter changes at the start of each segment (engine units). */
    void setSegmentParameters (TunableParameters& p, int segment)
    {
        switch (segment)
        {
            case 1: p.codec.store (1.0); break;
            case 2:
                p.codec.store (2.0);
                p.tessalineBass.store (1.0);
                break;
            case 3:
                p.codec.store (3.0);
                p.bassTightness.store (0.2);
                break;
            case 4:
                p.codec.store (0.0);
                p.truePeakGain.store (0.707946);
                break;
            case 5:
                p.tessalineBass.store (0.0);
                p.monoBass.store (0.0);
                break;
            case 6:
                p.lufsTargetGain.store (0.446684);
                p.presenceGain.store (1.995262);
                p.brillianceGain.store (0.501187);
                p.driveGain.store (7.943282);
                break;
            case 7:
                p.tessalineBass.store (1.0);
                p.bassTightness.store (1.0);
                p.truePeakGain.store (1.0);
                break;
            default: break;
        }
    }

    // Recorded from the unoptimised chain; see the top of the file before changing them.
    constexpr std::array<std::uint64_t, numSegments> expectedSegmentHashes {
        0x54728f2324dc5c5cull, 0x087452f2f0e34c5eull, 0xc68a9f0ea7382920ull, 0x1e959b3501839bacull,
        0x6e8693e687e8c61cull, 0xf6b28f9c749487e3ull, 0x0df69b8141aa3484ull, 0x3930b11314880039ull,
    };

    TEST (EngineGoldenOutput, WholeChainIsBitIdenticalToTheRecordedRun)
    {
        auto model = std::make_unique<ProcessingModel>();
        TunableParameters parameters;
        Programme programme;
        model->initialise();

        std::array<std::uint64_t, numSegments> actual {};
        std::array<double, numSegments> outputPeaks {};

        for (int segment = 0; segment < numSegments; ++segment)
        {
            setSegmentParameters (parameters, segment);
            BitHash hash;

            for (int n = 0; n < segmentLength; ++n)
            {
                const auto input = programme.next (segment);
                model->inputLeft = input[0];
                model->inputRight = input[1];
                model->step (parameters);

                outputPeaks[(size_t) segment] = std::max ({ outputPeaks[(size_t) segment],
                                                            std::abs (model->outputLeft),
                                                            std::abs (model->outputRight) });
                hash.add (model->outputLeft);
                hash.add (model->outputRight);
                for (const auto& pair : model->meterPairs)
                {
                    hash.add (pair.older);
                    hash.add (pair.newer);
                }
                for (const auto flag : model->gateFlags)
                    hash.add ((double) flag);
                hash.add (model->bandActivity);
                hash.add (model->momentaryPair.older);
                hash.add (model->shortTermPair.older);
                hash.add (model->integratedDisplay);
            }

            actual[(size_t) segment] = hash.value;
        }

        model->terminate();

        std::string table;
        for (const auto h : actual)
        {
            char text[32];
            std::snprintf (text, sizeof text, "0x%016" PRIx64 "ull, ", h);
            table += text;
        }

        // A hash of a silent output would guard nothing: the programme must come through every segment.
        for (int segment = 0; segment < numSegments; ++segment)
            EXPECT_GT (outputPeaks[(size_t) segment], 0.01) << "segment " << segment;

        for (int segment = 0; segment < numSegments; ++segment)
            EXPECT_EQ (actual[(size_t) segment], expectedSegmentHashes[(size_t) segment])
                << "segment " << segment << " differs first at or after sample " << segment * segmentLength;

        EXPECT_EQ (actual, expectedSegmentHashes) << "actual hashes: " << table;
    }
} // namespace
} // namespace tessaline
