#pragma once

#include "engine/blocks/DelayLine.h"
#include "engine/blocks/LanePair.h"
#include "engine/blocks/LaneSections.h"
#include "engine/blocks/LookAheadClipper.h"

namespace tessaline
{
// The look-ahead clipper of LookAheadClipper.h with both channels side by side (left in lane 0):
// each lane gets exactly the arithmetic of runLookAheadClipper on its own channel.

/** The alignment lines of both channels: what a re-initialise clears. */
struct LookAheadClipperPairLines
{
    DelayLine<LanePair, lookAheadClipperStageOneDelay> stageOne; // x
    DelayLine<LanePair, lookAheadClipperStageTwoDelay> stageTwo; // y1
};

/** The excess low-passes of both channels: fixed sections that run on across a re-initialise. */
struct LookAheadClipperPairFilters
{
    LaneDirectFormSection stageOneLowPass;
    LaneDirectFormSection stageTwoLowPass;

    void clearIfNotFinite() noexcept
    {
        stageOneLowPass.clearIfNotFinite();
        stageTwoLowPass.clearIfNotFinite();
    }
};

/** The two excess low-passes, in both lanes. */
struct LookAheadClipperPairDesign
{
    LaneDirectFormSection::Coefficients stageOneLowPass;
    LaneDirectFormSection::Coefficients stageTwoLowPass;

    static LookAheadClipperPairDesign of (const LookAheadClipperDesign& design) noexcept
    {
        return { LaneDirectFormSection::Coefficients::of (design.stageOneLowPass),
                 LaneDirectFormSection::Coefficients::of (design.stageTwoLowPass) };
    }
};

/** Both channels' sample through the clipper, each value a pair. */
struct LookAheadClipperPairResult
{
    LanePair output;         // y2
    LanePair stageOneExcess; // L1
    LanePair stageTwoExcess; // L2
};

/** One sample of both channels: x the (already delayed and scaled) input pair, the clip level and
    dither shared by both. */
inline LookAheadClipperPairResult runLookAheadClipperPair (LookAheadClipperPairLines& lines, LookAheadClipperPairFilters& filters,
                                                           LanePair x, double clipLevel, double dither,
                                                           const LookAheadClipperPairDesign& design) noexcept
{
    const auto ditherTerm = LanePair::both (lookAheadClipperDitherScale * dither);
    const auto level = LanePair::both (clipLevel);
    const auto negativeLevel = LanePair::both (-clipLevel);

    LookAheadClipperPairResult result;
    result.stageOneExcess = filters.stageOneLowPass.process (x - (ditherTerm + limitTo (x, negativeLevel, level)), design.stageOneLowPass);
    const auto y1 = lines.stageOne.oldest() - result.stageOneExcess;
    lines.stageOne.push (x);

    result.stageTwoExcess = filters.stageTwoLowPass.process (y1 - (ditherTerm + limitTo (y1, negativeLevel, level)), design.stageTwoLowPass);
    result.output = lines.stageTwo.oldest() - result.stageTwoExcess;
    lines.stageTwo.push (y1);

    return result;
}
} // namespace tessaline
