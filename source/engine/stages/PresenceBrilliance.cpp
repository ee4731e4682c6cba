#include "engine/stages/PresenceBrilliance.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/CheckedMath.h"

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

    Pair pairOf (const StereoPair& p) noexcept { return { p.left, p.right }; }
    StereoPair stereoOf (const Pair& p) noexcept { return { p[0], p[1] }; }

    /** The bands the compressors see and their lines carry, for a sample's signals. */
    struct UpperBands
    {
        Pair mid, presence, high, brilliance;
    };

    UpperBands upperBandsOf (const ChainSignals& s) noexcept
    {
        const auto hs = limitTo (s.highsFactor, highsLowest, highsHighest);
        const auto cx = s.codecIndex == brightCodec ? brightCodecLift : 1.0;
        const auto& b = s.secondSplit;
        return { pairOf (b[1]), pairOf (b[2]),
                 { b[3].left * hs, b[3].right * hs },
                 { b[4].left * hs * cx * brillianceBandTrim, b[4].right * hs * cx * brillianceBandTrim } };
    }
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
    const auto bands = upperBandsOf (s);
    const BandCompressor::Detector detector { pairOf (s.bandReference), s.pulseRamp, s.pulseScale };

    midAndPresenceCompressors.process (bands.mid, bands.presence, detector);
    highAndBrillianceCompressors.process (bands.high, bands.brilliance, detector);
    const auto& mid = midAndPresenceCompressors.first();
    const auto& presence = midAndPresenceCompressors.second();
    const auto& high = highAndBrillianceCompressors.first();
    const auto& brilliance = highAndBrillianceCompressors.second();

    s.midCompressorGain = stereoOf (mid.gain);
    s.presenceCompressorGain = stereoOf (presence.gain);
    s.highCompressorGain = stereoOf (high.gain);
    s.brillianceCompressorGain = stereoOf (brilliance.gain);

    state.bandDriveGain = bandDriveGainFor (s.densityControl);
    s.bassScale = bassScaleGain * bassScaleTrim * state.bandDriveGain;

    const auto presenceSetting = limitTo (context.inputs.presenceGain, presenceLowest, presenceHighest);
    const auto brillianceSetting = limitTo (context.inputs.brillianceGain, brillianceLowest, brillianceHighest);
    const auto hb = limitTo (s.highsFactor, highsMixLowest, highsMixHighest);
    const auto cb = s.codecIndex == brightCodec
                      ? limitTo (brightCodecLift * brightCodecMixTrim, brightCodecMixLowest, brightCodecMixHighest)
                      : 1.0;

    double enhance[2];
    for (std::size_t c = 0; c < 2; ++c)
    {
        const auto presenceMix = mixGain * presenceSetting
                               * (presenceWeight * presence.output[c] + highWeight * high.output[c]
                                  + brillianceWeight * hb * brillianceSetting * cb * brilliance.output[c]);
        enhance[c] = midWeight * mid.output[c] + presenceMix;
    }
    s.enhanceReturn = { enhance[0], enhance[1] };
}

void PresenceBrilliance::endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromPresenceBrilliance& handBack) noexcept
{
    state.enhanceReturnDelay.push (s.enhanceReturn);
    handBack.enhanceReturnDelayed = state.enhanceReturnDelay.oldest();

    // Each line input is the band times its make-up factors and the drive, in that order.
    const auto bands = upperBandsOf (s);
    const auto d = state.bandDriveGain;
    const auto reference = pairOf (s.bandReference);

    const auto lineInput = [d] (const Pair& band, double gain, double trim)
    {
        return Pair { band[0] * gain * trim * d, band[1] * gain * trim * d };
    };
    midAndPresenceCompressors.endOfSample ({ bands.mid[0] * midLineGain * d, bands.mid[1] * midLineGain * d },
                                           lineInput (bands.presence, presenceLineGain, presenceLineTrim), reference);
    highAndBrillianceCompressors.endOfSample (lineInput (bands.high, highLineGain, highLineTrim),
                                              lineInput (bands.brilliance, brillianceLineGain, brillianceLineTrim), reference);
}
} // namespace tessaline
