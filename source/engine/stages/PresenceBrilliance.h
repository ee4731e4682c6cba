#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ChainSignals.h"
#include "engine/blocks/dynamics/BandCompressorLanes.h"
#include "engine/blocks/dynamics/BandCompressorPair.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/DelayLine.h"
#include "engine/blocks/dynamics/GainRamp.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
/** The mid, presence, high and brilliance look-ahead compressors on the upper bands of the second
    split, and their mix with Presence and Brilliance into enhanceReturn, which returns to the main path
    through enhanceReturnDelay (178 samples). Nothing here is heard in the current sample. */
struct PresenceBrilliance
{
    static constexpr bool runsInQuads = true;

    static constexpr std::size_t enhanceReturnDelayLength = 178;
    static constexpr int toneMove = 960; // 20 ms: Presence and Brilliance glide to a new setting

    static constexpr BandCompressor::Settings midSettings { 1.1, 0.38, 200.0, 0.96, 0.0003, 0.74, false };
    static constexpr BandCompressor::Settings presenceSettings { 2.0, 0.38, 200.0, 0.425, 0.00015, 0.7, false };
    static constexpr BandCompressor::Settings highSettings { 1.5, 0.2, 200.0, 0.5, 0.0006, 0.74, false };
    static constexpr BandCompressor::Settings brillianceSettings { 1.0, 0.1412, 500.0, 0.65, 0.00055, 0.74, false };

    /** Everything initialise resets, apart from the four compressors (reset with it). */
    struct State
    {
        DelayLine<StereoPair, enhanceReturnDelayLength> enhanceReturnDelay;
        GainRamp presenceGain;   // from the setting in force at the first sample after initialise
        GainRamp brillianceGain; // ...
    };

    void initialise() noexcept;
    /** One sample, in the chain's four-lane type Quad. */
    template <typename Quad>
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromPresenceBrilliance& handBack) noexcept;

    /** The drive of the band lines, between 2.7161553 and 5.0621553, from the density control. */
    static inline double bandDriveGainFor (double densityControl) noexcept;

    /** What follows from the settings alone, worked out again only when they move. (The density
        control glides in nearly every sample, so the drive is worked out every sample.) */
    struct Controls
    {
        struct Settings
        {
            double presence, brilliance;
            int codec;

            bool operator== (const Settings& o) const noexcept { return presence == o.presence && brilliance == o.brilliance && codec == o.codec; }
        };

        Settings settings { std::numeric_limits<double>::quiet_NaN(), 0.0, 0 }; // matches no sample's settings at first
        LaneQuadValues highAndBrillianceFactors { { 1.0, 1.0, 1.0, 1.0 } }; // the bright codec's lift and the trim of the brilliance band, in its lanes
        LaneQuadValues midAndPresenceMixWeights {}; // the mid band's weight, the presence band's with the presence mix gain
        double highMixWeight = 0.0;                 // the high band's weight with the presence mix gain
        double brillianceMixScale = 0.0;            // the brilliance band's weight with the presence mix gain, the setting and the bright codec's lift
    };

    inline const Controls& controlsFor (const ChainSignals& s, const EngineInputs& inputs) noexcept;

    State state;
    Controls controls;
    BandCompressorPair midAndPresenceCompressors { midSettings, presenceSettings };
    BandCompressorPair highAndBrillianceCompressors { highSettings, brillianceSettings };
};

namespace presenceBrillianceDetail
{
    inline constexpr int brightCodec = 2;

    // Highs steer the two top bands between -6 dB and +1 dB.
    inline constexpr double highsLowest = 0.5;
    inline constexpr double highsHighest = 1.12202;
    inline constexpr double brightCodecLift = 1.41254;
    inline constexpr double brillianceBandTrim = 0.89;

    // The lines carry each band with its own make-up, times the band drive.
    inline constexpr double midLineGain = 1.45;
    inline constexpr double presenceLineGain = 1.6;
    inline constexpr double presenceLineTrim = 1.19;
    inline constexpr double highLineGain = 1.6;
    inline constexpr double highLineTrim = 1.05;
    inline constexpr double brillianceLineGain = 1.6;
    inline constexpr double brillianceLineTrim = 0.89;

    inline constexpr double bassScaleGain = 1.12202;
    inline constexpr double bassScaleTrim = 1.45;

    inline constexpr double mixGain = 1.113;
    inline constexpr double presenceLowest = 0.89;
    inline constexpr double presenceHighest = 1.5;
    inline constexpr double brillianceLowest = 0.6;
    inline constexpr double brillianceHighest = 1.2589;
    inline constexpr double highsMixLowest = 1.0;
    inline constexpr double highsMixHighest = 1.12202;
    inline constexpr double brightCodecMixTrim = 0.841395;
    inline constexpr double brightCodecMixLowest = 1.0;
    inline constexpr double brightCodecMixHighest = 2.0;
    inline constexpr double presenceWeight = 0.31;
    inline constexpr double highWeight = 0.2818;
    inline constexpr double brillianceWeight = 0.2818;
    inline constexpr double midWeight = 0.4216;

    inline constexpr double midLineTrim = 1.0;

    // The band drive from the density control.
    inline constexpr double driveBaseWeight = 0.77;
    inline constexpr double driveBase = 2.51189;
    inline constexpr double driveDensityWeight = 0.23;
    inline constexpr double driveDensityGain = 6.8;
    inline constexpr double driveDensityScale = 6.0;
    inline constexpr double driveDensityLowest = 0.5;
    inline constexpr double driveDensityHighest = 2.0;


    /** A value for each instance of a compressor pair, in both of its lanes. */
    inline constexpr LaneQuadValues perInstance (double first, double second) noexcept
    {
        return { { first, first, second, second } };
    }

    // The lines' make-up gains with their trims, in the lanes of the pairs.
    inline constexpr auto midAndPresenceLineGains = perInstance (midLineGain * midLineTrim, presenceLineGain * presenceLineTrim);
    inline constexpr auto highAndBrillianceLineGains = perInstance (highLineGain * highLineTrim, brillianceLineGain * brillianceLineTrim);
} // namespace presenceBrillianceDetail

inline double PresenceBrilliance::bandDriveGainFor (double densityControl) noexcept
{
    using namespace presenceBrillianceDetail;

    const auto scaled = driveDensityScale * densityControl;
    const auto e = limitTo (std::min (std::sqrt (scaled), scaled), driveDensityLowest, driveDensityHighest);
    return driveBaseWeight * driveBase + driveDensityWeight * driveDensityGain * e;
}

inline const PresenceBrilliance::Controls& PresenceBrilliance::controlsFor (const ChainSignals& s, const EngineInputs& inputs) noexcept
{
    using namespace presenceBrillianceDetail;

    const Controls::Settings settings { state.presenceGain.next (inputs.presenceGain, toneMove),
                                        state.brillianceGain.next (inputs.brillianceGain, toneMove), s.codecIndex };
    if (! (settings == controls.settings))
    {
        controls.settings = settings;
        controls.highAndBrillianceFactors = perInstance (1.0, (settings.codec == brightCodec ? brightCodecLift : 1.0) * brillianceBandTrim);
        const auto presenceMixGain = mixGain * limitTo (settings.presence, presenceLowest, presenceHighest);
        const auto brillianceSetting = limitTo (settings.brilliance, brillianceLowest, brillianceHighest);
        const auto brightMixLift = settings.codec == brightCodec
                                     ? limitTo (brightCodecLift * brightCodecMixTrim, brightCodecMixLowest, brightCodecMixHighest)
                                     : 1.0;
        controls.midAndPresenceMixWeights = perInstance (midWeight, presenceMixGain * presenceWeight);
        controls.highMixWeight = presenceMixGain * highWeight;
        controls.brillianceMixScale = presenceMixGain * brillianceWeight * brillianceSetting * brightMixLift;
    }
    return controls;
}

template <typename Quad>
inline void PresenceBrilliance::run (ChainSignals& s, const StageContext& context) noexcept
{
    using namespace presenceBrillianceDetail;

    const auto& c = controlsFor (s, context.inputs);
    const auto highs = limitTo (s.highsFactor, highsLowest, highsHighest);
    const auto brillianceMixWeight = c.brillianceMixScale * limitTo (s.highsFactor, highsMixLowest, highsMixHighest);

    // The bands the compressors see, the two top ones steered by Highs (the brilliance band also by
    // the bright codec's lift and its trim, in one factor; a factor of 1 leaves the others as they are).
    const auto& b = s.secondSplit;
    const auto midAndPresence = Quad::of (lanesOf (b[1]), lanesOf (b[2]));
    const auto highAndBrilliance = (Quad::of (lanesOf (b[3]), lanesOf (b[4])) * Quad::both (highs)) * Quad::load (c.highAndBrillianceFactors);

    const auto detector = BandCompressorPair::LaneDetector<Quad>::of ({ { s.bandReference.left, s.bandReference.right }, s.pulseRamp, s.pulseScale });
    midAndPresenceCompressors.processLanes (midAndPresence, detector);
    highAndBrillianceCompressors.processLanes (highAndBrilliance, detector);

    const auto midAndPresenceGain = Quad::load (midAndPresenceCompressors.gains());
    const auto highAndBrillianceGain = Quad::load (highAndBrillianceCompressors.gains());
    s.midCompressorGain = stereoOf (midAndPresenceGain.first());
    s.presenceCompressorGain = stereoOf (midAndPresenceGain.second());
    s.highCompressorGain = stereoOf (highAndBrillianceGain.first());
    s.brillianceCompressorGain = stereoOf (highAndBrillianceGain.second());

    const auto driveGain = bandDriveGainFor (s.densityControl);
    s.bassScale = bassScaleGain * bassScaleTrim * driveGain;

    // The line inputs, each band times its trimmed make-up gain and the drive, take the places of the
    // entries just read from the look-ahead lines.
    const auto drive = Quad::both (driveGain);
    ((midAndPresence * Quad::load (midAndPresenceLineGains)) * drive).store (midAndPresenceCompressors.readEntries().lanes);
    ((highAndBrilliance * Quad::load (highAndBrillianceLineGains)) * drive).store (highAndBrillianceCompressors.readEntries().lanes);

    const auto midAndPresenceOut = Quad::load (midAndPresenceCompressors.outputs());
    const auto highAndBrillianceOut = Quad::load (highAndBrillianceCompressors.outputs());
    // The mix of the four bands, the presence mix gain taken into the three upper bands' weights.
    const auto mix = midAndPresenceOut * Quad::load (c.midAndPresenceMixWeights)
                   + highAndBrillianceOut * Quad::of (LanePair::both (c.highMixWeight), LanePair::both (brillianceMixWeight));
    s.enhanceReturn = stereoOf (mix.first() + mix.second());
}

inline void PresenceBrilliance::endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromPresenceBrilliance& handBack) noexcept
{
    state.enhanceReturnDelay.push (s.enhanceReturn);
    handBack.enhanceReturnDelayed = state.enhanceReturnDelay.oldest();

    midAndPresenceCompressors.endOfSample();
    highAndBrillianceCompressors.endOfSample();
}
} // namespace tessaline
