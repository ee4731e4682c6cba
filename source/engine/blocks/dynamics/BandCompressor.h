#pragma once

#include <array>

#include "engine/blocks/filters/DelayLine.h"
#include "engine/blocks/utilities/NonFiniteStates.h"
#include "engine/blocks/filters/OnePoleSection.h"

namespace tessaline
{
/** The look-ahead band compressor the chain runs six times (sub and bass below 180 Hz, mid, presence,
    high and brilliance above). It measures the current band sample and divides the band sample written
    80 samples earlier into its own look-ahead line by 1 + K, so the gain acts 1.667 ms ahead of the
    audio. Its release is paced by a 65 Hz pulse whose width follows how far the compressor's own output
    peak stood above its reference level, and the two channels are coupled through the shared average
    follower and slow target.

    Per sample: process() with the band pair and the shared detector values, then, once every stage of
    the sample has run, endOfSample() with the line input and the same reference pair. */
class BandCompressor
{
public:
    using Pair = std::array<double, 2>; // left, right

    static constexpr std::size_t lookAheadLength = 80;

    /** What distinguishes the six instances. */
    struct Settings
    {
        double detectorGain;     // kd
        double referenceFactor;  // kr
        double pulseGain;        // kp
        double attackRate;       // A
        double slowAttackRate;   // S
        double followerWeight;   // w
        bool asymmetryWeightedOverRatio; // the over-ratio numerator is (|a| + 1) y instead of y
    };

    /** The detector values every instance shares in a sample. */
    struct Detector
    {
        Pair reference {}; // bandReference
        double pulseRamp = 0.0;
        double pulseScale = 0.0; // from 0.13 to 0.17
    };

    /** What one sample gives: the gain 1 / (1 + K) and the delayed band sample times that gain. */
    struct Result
    {
        Pair gain { 1.0, 1.0 };
        Pair output {};
    };

    /** Everything a reset clears: the followers, the stored outputs of the gated smoothers, the pulse
        level, the output peak and the look-ahead line. */
    struct State
    {
        Pair upperFollower {};
        Pair lowerFollower {};
        Pair bandLevel {};     // the gated 3.5 Hz smoother's last output
        Pair pulseLevel {};
        Pair fastFollower {};
        Pair slowFollower {};
        double averageFollower = 0.0; // the gated 2 Hz smoother's last output
        double outputPeak = 0.0;
        DelayLine<Pair, lookAheadLength> lookAheadLine;
    };

    /** The one-pole states, which run on across a reset. */
    struct Smoothers
    {
        std::array<OnePoleSection, 2> asymmetry;    // 3 Hz
        std::array<OnePoleSection, 2> bandLevel;    // 3.5 Hz
        std::array<OnePoleSection, 2> pulse;        // 5 Hz
        std::array<OnePoleSection, 2> release;      // 20 Hz after the 5 Hz one
        std::array<OnePoleSection, 2> slowRelease;  // 20 Hz
        OnePoleSection average;                     // 2 Hz
        std::array<OnePoleSection, 2> reduction;    // 20 Hz
    };

    explicit constexpr BandCompressor (const Settings& instanceSettings) noexcept : settings (instanceSettings) {}

    void reset() noexcept
    {
        state = State {};
        latest = Result {};
        clearNonFiniteStates (smoothers.asymmetry, smoothers.bandLevel, smoothers.pulse, smoothers.release,
                              smoothers.slowRelease, smoothers.average, smoothers.reduction);
    }

    /** One sample of the band: moves the detectors and returns the gain and the output read from the
        look-ahead line. */
    const Result& process (const Pair& band, const Detector& detector) noexcept;

    /** After every reader of the sample: the pulse level from the previous output peak, the new output
        peak, and the line input as the newest entry of the look-ahead line. */
    void endOfSample (const Pair& lineInput, const Pair& reference) noexcept;

    const Result& result() const noexcept { return latest; }

    Settings settings;
    State state;
    Smoothers smoothers;

private:
    Result latest;
};
} // namespace tessaline
