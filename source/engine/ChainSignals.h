#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "engine/blocks/RandomSource.h"

namespace tessaline
{
/** A left/right pair of samples. */
struct StereoPair
{
    double left = 0.0;
    double right = 0.0;
};

inline StereoPair operator+ (StereoPair a, StereoPair b) noexcept { return { a.left + b.left, a.right + b.right }; }

/** The counters that make the model's sub-rates. All three advance at the end of every step and
    are left alone by initialise. */
struct FrameClock
{
    static constexpr std::uint16_t frameLength = 1024;

    std::uint32_t sampleCounter = 0;   // wraps modulo 2^32; the chain reads it as time
    std::uint16_t twoSampleToggle = 0; // 0 on samples 0, 2, 4 ...: the publication samples
    std::uint16_t frameCounter = 0;    // 0 .. 1023: the frame stage runs when it is 0

    void advance() noexcept
    {
        ++sampleCounter;
        twoSampleToggle = twoSampleToggle + 1 > 1 ? 0 : (std::uint16_t) (twoSampleToggle + 1);
        frameCounter = frameCounter + 1 > frameLength - 1 ? 0 : (std::uint16_t) (frameCounter + 1);
    }
};

/** The chain's six noise sources. Each value is drawn at the end of a sample and used in the next one;
    initialise seeds them all alike and draws the value the first sample uses. */
struct ChainNoise
{
    RandomSource inputNoise;        // input conditioning and codec stage; drawn by the meter stage
    RandomSource bandClipperDither; // band drive's clipper; drawn by the meter stage
    RandomSource overloadDither;    // band drive's bass-overload follower; drawn by the meter stage
    RandomSource levellerDither;    // loudness leveller; drawn after the output is written
    RandomSource bassDither;        // low-band compressor; drawn after the output is written
    RandomSource clipperDither;     // low-frequency clippers; drawn after the output is written

    void seedAll() noexcept
    {
        constexpr double seedParameter = 0.0;

        for (auto* source : { &inputNoise, &bandClipperDither, &overloadDither,
                              &levellerDither, &bassDither, &clipperDither })
            source->seed (seedParameter);
    }
};

/** What one sample hands from stage to stage, in chain order. Each field is written by the stage
    named above it before any later stage of the same sample reads it; a value a later stage hands
    back to an earlier one lives in the writing stage's own state instead. Pairs are left/right,
    band arrays lowest band first. */
struct ChainSignals
{
    /** The model's input pair, copied in at the start of the step. */
    StereoPair input;

    // 1. Input conditioning and frame stage
    StereoPair conditionedInput; // played back 1024 samples late
    double densitySmoothed = 0.0;
    double startupRamp = 0.0;
    double rampedLufsDrive = 0.0;
    double levelTargetRatio = 0.0;

    // 2. Mono Bass and the bass switch
    StereoPair l2r2; // L2, R2

    // 3. Codec stage
    StereoPair codecOut;
    double gateReference = 0.0;

    // 4. Gate detector
    double levelPresent = 0.0;
    double signalPresent = 0.0;
    double gateHold = 0.0;
    double gateOpen = 0.0; // the unsmoothed open value

    // 5. Bass equaliser and five-band split
    double densityControl = 0.0;
    double detailRamped = 0.0;
    double lowsRamped = 0.0;
    std::array<StereoPair, 5> firstSplit {}; // B1 .. B5

    // 6. Band level analysis and detail gains
    StereoPair detailSum;
    std::array<StereoPair, 4> q {}; // Q1 .. Q4; band drive replaces Q1 by the driven Q1'
    double crossoverFrequencyA = 0.0; // fa, rounded
    double crossoverFrequencyB = 0.0; // fb, rounded

    // 7. Band gates
    std::array<double, 4> gateValue {};        // G1 .. G4
    std::array<double, 4> bandOpen {};         // open1 .. open4
    std::array<double, 4> gateIntermediate {}; // p1 .. p4

    // 8. Per-band level controls, gain step
    std::array<StereoPair, 4> gainReduction {}; // GR of controls 1 .. 4
    std::array<StereoPair, 4> bandActivityOut {}; // activity A of controls 1 .. 4

    // 9. Band drive and bass clipper
    double driveSum = 0.0;
    double highsFactor = 0.0;
    std::array<StereoPair, 4> bandGain {}; // B1 .. B4 = max(0, 1 - GR); B1 here, B2 .. B4 in stage 11
    StereoPair p; // P: clipped band 1 recombined with the delayed upper bands

    // 10. Codec band limit and high-frequency emphasis
    int codecIndex = 0;
    StereoPair bandLimited; // Z
    std::array<StereoPair, 5> secondSplit {};

    // 11. Low-band look-ahead compressors and recombination
    StereoPair subBand;
    StereoPair bassBand;
    StereoPair bandReference;
    double spreadReference = 0.0;
    double pulseRamp = 0.0;
    double pulseScale = 0.0;
    StereoPair subCompressorGain;  // g = 1 / (1 + K)
    StereoPair bassCompressorGain;
    StereoPair recombinedPair; // Y
    StereoPair levellerInput;

    // 12. Loudness leveller
    StereoPair levelledPair;

    // 13. Low-band compressor
    StereoPair bassStageOut;

    // 14. Look-ahead low-frequency clippers
    StereoPair limiterInput;

    // 15. Leveller reduction display
    double levellerReductionDb = 0.0;

    // 16. Look-ahead peak limiter and output stage
    StereoPair output;
    double limiterDivisorMax = 1.0;

    // 17. Leveller width analysis and dither draws: nothing for this sample

    // 18. Presence and brilliance band compressors
    StereoPair midCompressorGain;
    StereoPair presenceCompressorGain;
    StereoPair highCompressorGain;
    StereoPair brillianceCompressorGain;
    double bassScale = 0.0;
    StereoPair enhanceReturn;

    // 19. Level-control band signals and Bass Tightness
    StereoPair a;                              // A
    std::array<StereoPair, 4> levelControlBand {}; // X1 .. X4
    double weightedLevel = 0.0;

    // 20. Meter values and gate states: publishes through the model's slots
};
} // namespace tessaline
