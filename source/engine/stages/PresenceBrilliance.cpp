#include "engine/stages/PresenceBrilliance.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/BandCompressorLanes.h"
#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/InstructionSet.h"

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

    /** The bands the compressors see and their lines carry, for a sample's signals, in the lanes of
        the two compressor pairs. */
    struct UpperBands
    {
        LaneQuadValues midAndPresence, highAndBrilliance;
    };

    UpperBands upperBandsOf (const ChainSignals& s) noexcept
    {
        const auto hs = limitTo (s.highsFactor, highsLowest, highsHighest);
        const auto cx = s.codecIndex == brightCodec ? brightCodecLift : 1.0;
        const auto& b = s.secondSplit;
        return { BandCompressorPair::lanesOf (pairOf (b[1]), pairOf (b[2])),
                 BandCompressorPair::lanesOf ({ b[3].left * hs, b[3].right * hs },
                                              { b[4].left * hs * cx * brillianceBandTrim, b[4].right * hs * cx * brillianceBandTrim }) };
    }

    /** Each line input is the band times its make-up gain and trim and the drive, in that order (the
        mid band has no trim: a trim of 1 leaves the product as it is). */
    LaneQuadValues lineInputsOf (const LaneQuadValues& bands, double firstGain, double firstTrim, double secondGain,
                                 double secondTrim, double drive) noexcept
    {
        LaneQuadValues lineInputs;
        const auto gains = LanePair::of (firstGain, secondGain), trims = LanePair::of (firstTrim, secondTrim);
        ((LaneQuad::load (bands) * LaneQuad::of (gains, gains)) * LaneQuad::of (trims, trims) * LaneQuad::both (drive))
            .store (lineInputs.lanes);
        return lineInputs;
    }

    constexpr double midLineTrim = 1.0;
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

namespace
{
    void runInLanePairs (PresenceBrilliance& stage, ChainSignals& s, const StageContext& context) noexcept;
#if TESSALINE_AVX_FORMS
    void runInQuads (PresenceBrilliance& stage, ChainSignals& s, const StageContext& context) noexcept;
#endif
} // namespace

void PresenceBrilliance::step (ChainSignals& s, const StageContext& context) noexcept
{
#if TESSALINE_AVX_FORMS
    if (avxFormsEnabled())
        return runInQuads (*this, s, context);
#endif
    runInLanePairs (*this, s, context);
}

template <typename Quad>
inline void PresenceBrilliance::run (ChainSignals& s, const StageContext& context) noexcept
{
    const auto bands = upperBandsOf (s);
    const auto detector = BandCompressorPair::LaneDetector<Quad>::of ({ pairOf (s.bandReference), s.pulseRamp, s.pulseScale });

    midAndPresenceCompressors.processLanes (Quad::load (bands.midAndPresence), detector);
    highAndBrillianceCompressors.processLanes (Quad::load (bands.highAndBrilliance), detector);

    // Lanes: first instance left, second left, first right, second right.
    const auto& midAndPresenceGain = midAndPresenceCompressors.gains().lanes;
    const auto& highAndBrillianceGain = highAndBrillianceCompressors.gains().lanes;
    s.midCompressorGain = { midAndPresenceGain[0], midAndPresenceGain[2] };
    s.presenceCompressorGain = { midAndPresenceGain[1], midAndPresenceGain[3] };
    s.highCompressorGain = { highAndBrillianceGain[0], highAndBrillianceGain[2] };
    s.brillianceCompressorGain = { highAndBrillianceGain[1], highAndBrillianceGain[3] };

    const auto d = bandDriveGainFor (s.densityControl);
    s.bassScale = bassScaleGain * bassScaleTrim * d;

    // The line inputs go into the look-ahead lines at the end of the sample.
    state.lineInputs = { lineInputsOf (bands.midAndPresence, midLineGain, midLineTrim, presenceLineGain, presenceLineTrim, d),
                         lineInputsOf (bands.highAndBrilliance, highLineGain, highLineTrim, brillianceLineGain, brillianceLineTrim, d) };

    const auto presenceSetting = limitTo (context.inputs.presenceGain, presenceLowest, presenceHighest);
    const auto brillianceSetting = limitTo (context.inputs.brillianceGain, brillianceLowest, brillianceHighest);
    const auto hb = limitTo (s.highsFactor, highsMixLowest, highsMixHighest);
    const auto cb = s.codecIndex == brightCodec
                      ? limitTo (brightCodecLift * brightCodecMixTrim, brightCodecMixLowest, brightCodecMixHighest)
                      : 1.0;

    const auto& midAndPresence = midAndPresenceCompressors.outputs().lanes;
    const auto& highAndBrilliance = highAndBrillianceCompressors.outputs().lanes;
    double enhance[2];
    for (std::size_t c = 0; c < 2; ++c)
    {
        const auto mid = midAndPresence[2 * c], presence = midAndPresence[2 * c + 1];
        const auto high = highAndBrilliance[2 * c], brilliance = highAndBrilliance[2 * c + 1];
        const auto presenceMix = mixGain * presenceSetting
                               * (presenceWeight * presence + highWeight * high
                                  + brillianceWeight * hb * brillianceSetting * cb * brilliance);
        enhance[c] = midWeight * mid + presenceMix;
    }
    s.enhanceReturn = { enhance[0], enhance[1] };
}

void PresenceBrilliance::endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromPresenceBrilliance& handBack) noexcept
{
    state.enhanceReturnDelay.push (s.enhanceReturn);
    handBack.enhanceReturnDelayed = state.enhanceReturnDelay.oldest();

    midAndPresenceCompressors.endOfSample (state.lineInputs[0]);
    highAndBrillianceCompressors.endOfSample (state.lineInputs[1]);
}
namespace
{
    /** The step in lane pairs, with everything it calls inlined into it. */
#if defined(__GNUC__)
    __attribute__ ((flatten))
#endif
    void runInLanePairs (PresenceBrilliance& stage, ChainSignals& s, const StageContext& context) noexcept
    {
        stage.run<SplitLaneQuad> (s, context);
    }

#if TESSALINE_AVX_FORMS
    /** The step in four-lane operations, compiled for AVX. */
    TESSALINE_AVX_FORM void runInQuads (PresenceBrilliance& stage, ChainSignals& s, const StageContext& context) noexcept
    {
        stage.run<LaneQuad> (s, context);
    }
#endif
} // namespace
} // namespace tessaline
