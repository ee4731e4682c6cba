#pragma once

#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/DelayLine.h"
#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/filters/LaneSections.h"

namespace tessaline
{
// A clipper that never clips the audio itself. Each of its two stages clips a copy of the signal,
// low-passes what the clip cut off and subtracts that from the signal delayed by as much as the
// low-pass delays low frequencies, so only low-frequency excess ever reaches the audio. One channel
// per object set; a stereo instance runs two with the same clip level and dither.

/** The two excess low-passes. */
struct LookAheadClipperDesign
{
    DirectFormCoefficients stageOneLowPass; // 90 Hz
    DirectFormCoefficients stageTwoLowPass; // 300 Hz
};

inline constexpr LookAheadClipperDesign lookAheadClipperDesign {
    DirectFormCoefficients::lowPass (3.4410777561222594e-05, -1.9833395695993394, 0.9834772127095844),
    DirectFormCoefficients::lowPass (0.00037506961629696616, -1.9444776577670937, 0.9459779362322814)
};

/** Look-ahead that lines the audio up with each stage's low-passed excess (about 120 and 36 samples
    of low-frequency delay in the two low-passes). */
constexpr std::size_t lookAheadClipperStageOneDelay = 130;
constexpr std::size_t lookAheadClipperStageTwoDelay = 39;

/** How much of the dither value is added to the clipped copy before the excess is taken. */
constexpr double lookAheadClipperDitherScale = 0.000316228;

/** The alignment lines of one channel: what a re-initialise clears. */
struct LookAheadClipperLines
{
    DelayLine<double, lookAheadClipperStageOneDelay> stageOne; // x
    DelayLine<double, lookAheadClipperStageTwoDelay> stageTwo; // y1
};

/** The excess low-passes of one channel: fixed sections that run on across a re-initialise. */
struct LookAheadClipperFilters
{
    DirectFormSection stageOneLowPass;
    DirectFormSection stageTwoLowPass;
};

/** One channel's sample through the clipper. */
struct LookAheadClipperResult
{
    double output = 0.0;         // y2
    double stageOneExcess = 0.0; // L1, the low-passed excess of stage one
    double stageTwoExcess = 0.0; // L2
};

/** One sample of one channel: x is the (already delayed and scaled) input, clipLevel the level both
    stages clip at, dither a value in [-1, 1). Reads each line's oldest value before pushing the new
    one, so the stage-one line delays x by 130 samples and the stage-two line y1 by 39: called once
    per sample, the audio leaves 169 samples after it entered. */
inline LookAheadClipperResult runLookAheadClipper (LookAheadClipperLines& lines, LookAheadClipperFilters& filters,
                                                   double x, double clipLevel, double dither,
                                                   const LookAheadClipperDesign& design = lookAheadClipperDesign) noexcept
{
    const auto ditherTerm = lookAheadClipperDitherScale * dither;

    LookAheadClipperResult result;

    const auto clipped1 = limitTo (x, -clipLevel, clipLevel);
    result.stageOneExcess = filters.stageOneLowPass.process (x - (ditherTerm + clipped1), design.stageOneLowPass);
    const auto y1 = lines.stageOne.oldest() - result.stageOneExcess;
    lines.stageOne.push (x);

    const auto clipped2 = limitTo (y1, -clipLevel, clipLevel);
    result.stageTwoExcess = filters.stageTwoLowPass.process (y1 - (ditherTerm + clipped2), design.stageTwoLowPass);
    result.output = lines.stageTwo.oldest() - result.stageTwoExcess;
    lines.stageTwo.push (y1);

    return result;
}

/** The alignment lines of both channels of a stereo instance, left in lane 0 and right in lane 1. */
struct StereoLookAheadClipperLines
{
    DelayLine<LanePair, lookAheadClipperStageOneDelay> stageOne;
    DelayLine<LanePair, lookAheadClipperStageTwoDelay> stageTwo;
};

/** The excess low-passes of both channels, lane by lane. */
struct StereoLookAheadClipperFilters
{
    LaneDirectFormSection stageOneLowPass;
    LaneDirectFormSection stageTwoLowPass;
};

/** runLookAheadClipper on both channels of a stereo instance at once (one clip level and dither for
    both): lane by lane exactly the arithmetic of the one-channel form. Returns the output pair. */
inline LanePair runStereoLookAheadClipper (StereoLookAheadClipperLines& lines, StereoLookAheadClipperFilters& filters,
                                           LanePair x, double clipLevel, double dither,
                                           const LookAheadClipperDesign& design = lookAheadClipperDesign) noexcept
{
    const auto ditherTerm = LanePair::both (lookAheadClipperDitherScale * dither);
    const auto hi = LanePair::both (clipLevel);
    const auto lo = LanePair::both (-clipLevel);

    const auto clipped1 = limitTo (x, lo, hi);
    const auto stageOneExcess = filters.stageOneLowPass.process (x - (ditherTerm + clipped1), LaneDirectFormSection::Coefficients::of (design.stageOneLowPass));
    const auto y1 = lines.stageOne.oldest() - stageOneExcess;
    lines.stageOne.push (x);

    const auto clipped2 = limitTo (y1, lo, hi);
    const auto stageTwoExcess = filters.stageTwoLowPass.process (y1 - (ditherTerm + clipped2), LaneDirectFormSection::Coefficients::of (design.stageTwoLowPass));
    const auto output = lines.stageTwo.oldest() - stageTwoExcess;
    lines.stageTwo.push (y1);

    return output;
}
} // namespace tessaline
