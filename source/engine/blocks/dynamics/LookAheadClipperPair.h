#pragma once

#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/dynamics/LookAheadClipper.h"

namespace tessaline
{
// The stereo look-ahead clipper of LookAheadClipper.h (both channels side by side, left in lane 0,
// each lane exactly the arithmetic of runLookAheadClipper on its own channel) for an owner that also
// needs the two stages' low-passed excesses, with the excess low-passes' coefficients kept in lanes.

/** The two excess low-passes, in both lanes. */
struct StereoLookAheadClipperDesign
{
    LaneDirectFormSection::Coefficients stageOneLowPass;
    LaneDirectFormSection::Coefficients stageTwoLowPass;

    static StereoLookAheadClipperDesign of (const LookAheadClipperDesign& design) noexcept
    {
        return { LaneDirectFormSection::Coefficients::of (design.stageOneLowPass),
                 LaneDirectFormSection::Coefficients::of (design.stageTwoLowPass) };
    }
};

/** Both channels' sample through the clipper, each value a pair. */
struct StereoLookAheadClipperResult
{
    LanePair output;         // y2
    LanePair stageOneExcess; // L1
    LanePair stageTwoExcess; // L2
};

/** x limited to [-level, level] in each lane, for a level that is not negative: there it is
    limitTo (x, -level, level) to the last bit (signed zeros and NaN included), in two operations. */
inline LanePair clippedTo (LanePair x, LanePair negativeLevel, LanePair level) noexcept
{
    return min (max (negativeLevel, x), level);
}

/** One sample of both channels: x the (already delayed and scaled) input pair, the clip level (not
    negative) and dither shared by both. */
inline StereoLookAheadClipperResult runStereoLookAheadClipperWithExcesses (StereoLookAheadClipperLines& lines,
                                                                           StereoLookAheadClipperFilters& filters, LanePair x,
                                                                           double clipLevel, double dither,
                                                                           const StereoLookAheadClipperDesign& design) noexcept
{
    const auto ditherTerm = LanePair::both (lookAheadClipperDitherScale * dither);
    const auto level = LanePair::both (clipLevel);
    const auto negativeLevel = LanePair::both (-clipLevel);

    StereoLookAheadClipperResult result;
    result.stageOneExcess = filters.stageOneLowPass.process (x - (ditherTerm + clippedTo (x, negativeLevel, level)), design.stageOneLowPass);
    const auto y1 = lines.stageOne.oldest() - result.stageOneExcess;
    lines.stageOne.push (x);

    result.stageTwoExcess = filters.stageTwoLowPass.process (y1 - (ditherTerm + clippedTo (y1, negativeLevel, level)), design.stageTwoLowPass);
    result.output = lines.stageTwo.oldest() - result.stageTwoExcess;
    lines.stageTwo.push (y1);

    return result;
}
} // namespace tessaline
