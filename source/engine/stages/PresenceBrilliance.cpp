#include "engine/stages/PresenceBrilliance.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/BandCompressorLanes.h"
#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/LaneQuadForms.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
namespace
{
    using Pair = BandCompressor::Pair;

    constexpr int brightCodec = 2;

    // Highs steer the two top bands between -6 dB and +1 dB.
    constexpr double highsLowest = 0.5;
    constexpr double highsHighest = 1.12202;
    constexpr double brightCodecLift = 1.41254;
    constexpr double brillianceBandTrim = 0.89;

    // The lines carry each band with its own make-up, times the band drive.
    constexpr double midLineGain = 1.45;
    constexpr double presenceLineGain = 1.6;
    constexpr double presenceLineTrim = 1.19;
    constexpr double highLineGain = 1.6;
    constexpr double highLineTrim = 1.05;
    constexpr double brillianceLineGain = 1.6;
    constexpr double brillianceLineTrim = 0.89;

    constexpr double driveBaseWeight = 0.77;
    constexpr double driveBase = 2.51189;
    constexpr double driveDensityWeight = 0.23;
    constexpr double driveDensityGain = 6.8;
    constexpr double driveDensityScale = 6.0;
    constexpr double driveDensityLowest = 0.5;
    constexpr double driveDensityHighest = 2.0;
    constexpr double bassScaleGain = 1.12202;
    constexpr double bassScaleTrim = 1.45;

    constexpr double mixGain = 1.113;
    constexpr double presenceLowest = 0.89;
    constexpr double presenceHighest = 1.5;
    constexpr double brillianceLowest = 0.6;
    constexpr double brillianceHighest = 1.2589;
    constexpr double highsMixLowest = 1.0;
    constexpr double highsMixHighest = 1.12202;
    constexpr double brightCodecMixTrim = 0.841395;
    constexpr double brightCodecMixLowest = 1.0;
    constexpr double brightCodecMixHighest = 2.0;
    constexpr double presenceWeight = 0.31;
    constexpr double highWeight = 0.2818;
    constexpr double brillianceWeight = 0.2818;
    constexpr double midWeight = 0.4216;

    constexpr double midLineTrim = 1.0;


    /** A value for each instance of a compressor pair, in both of its lanes. */
    constexpr LaneQuadValues perInstance (double first, double second) noexcept
    {
        return { { first, first, second, second } };
    }

    // The lines' make-up gains with their trims, in the lanes of the pairs.
    constexpr auto midAndPresenceLineGains = perInstance (midLineGain * midLineTrim, presenceLineGain * presenceLineTrim);
    constexpr auto highAndBrillianceLineGains = perInstance (highLineGain * highLineTrim, brillianceLineGain * brillianceLineTrim);
} // namespace

double PresenceBrilliance::bandDriveGainFor (double densityControl) noexcept
{
    const auto scaled = driveDensityScale * densityControl;
    const auto e = limitTo (std::min (std::sqrt (scaled), scaled), driveDensityLowest, driveDensityHighest);
    return driveBaseWeight * driveBase + driveDensityWeight * driveDensityGain * e;
}

void PresenceBrilliance::initialise() noexcept
{
    state = {};
    midAndPresenceCompressors.reset();
    highAndBrillianceCompressors.reset();
}

void PresenceBrilliance::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestQuadForm (*this, s, context);
}

inline const PresenceBrilliance::Controls& PresenceBrilliance::controlsFor (const ChainSignals& s, const EngineInputs& inputs) noexcept
{
    if (s.densityControl != controls.density)
    {
        controls.density = s.densityControl;
        controls.drive = bandDriveGainFor (s.densityControl);
        controls.bassScale = bassScaleGain * bassScaleTrim * controls.drive;
    }

    const Controls::Settings settings { inputs.presenceGain, inputs.brillianceGain, s.codecIndex };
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

    s.bassScale = c.bassScale;

    // The line inputs, each band times its trimmed make-up gain and the drive, take the places of the
    // entries just read from the look-ahead lines.
    const auto drive = Quad::both (c.drive);
    ((midAndPresence * Quad::load (midAndPresenceLineGains)) * drive).store (midAndPresenceCompressors.readEntries().lanes);
    ((highAndBrilliance * Quad::load (highAndBrillianceLineGains)) * drive).store (highAndBrillianceCompressors.readEntries().lanes);

    const auto midAndPresenceOut = Quad::load (midAndPresenceCompressors.outputs());
    const auto highAndBrillianceOut = Quad::load (highAndBrillianceCompressors.outputs());
    // The mix of the four bands, the presence mix gain taken into the three upper bands' weights.
    const auto mix = midAndPresenceOut * Quad::load (c.midAndPresenceMixWeights)
                   + highAndBrillianceOut * Quad::of (LanePair::both (c.highMixWeight), LanePair::both (brillianceMixWeight));
    s.enhanceReturn = stereoOf (mix.first() + mix.second());
}

void PresenceBrilliance::endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromPresenceBrilliance& handBack) noexcept
{
    state.enhanceReturnDelay.push (s.enhanceReturn);
    handBack.enhanceReturnDelayed = state.enhanceReturnDelay.oldest();

    midAndPresenceCompressors.endOfSample();
    highAndBrillianceCompressors.endOfSample();
}
} // namespace tessaline
