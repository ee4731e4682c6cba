#pragma once

#include "engine/blocks/DelayLine.h"
#include "engine/blocks/LanePair.h"
#include "engine/blocks/LookAheadClipper.h"
#include "engine/blocks/SectionPairs.h"

namespace tessaline
{
/** The look-ahead clipper of LookAheadClipper.h with both channels side by side (left in lane 0):
    each lane gets exactly the arithmetic of runLookAheadClipper on its own channel. */

/** The alignment lines of both channels: what a re-initialise clears. */
struct LookAheadClipperPairLines
{
    DelayLine<LanePair, lookAheadClipperStageOneDelay> stageOne; // x
    DelayLine<LanePair, lookAheadClipperStageTwoDelay> stageTwo; // y1
};

/** Both channels' sample through the clipper, each value a pair. */
struct LookAheadClipperPairResult
{
    LanePair output;         // y2
    LanePair stageOneExcess; // L1
    LanePair stageTwoExcess; // L2
};

/** The excess low-passes of both channels, with their coefficients: they run on across a
    re-initialise. */
class LookAheadClipperPair
{
public:
    explicit LookAheadClipperPair (const LookAheadClipperDesign& design = lookAheadClipperDesign) noexcept
        : stageOneLowPass (design.stageOneLowPass), stageTwoLowPass (design.stageTwoLowPass)
    {
    }

    /** One sample of both channels: x the (already delayed and scaled) input pair, the clip level and
        dither shared by both. */
    LookAheadClipperPairResult process (LookAheadClipperPairLines& lines, LanePair x, double clipLevel, double dither) noexcept
    {
        const auto ditherTerm = LanePair::both (lookAheadClipperDitherScale * dither);
        const auto level = LanePair::both (clipLevel);
        const auto negativeLevel = LanePair::both (-clipLevel);
        const auto clip = [&] (LanePair v) { return selectLess (level, v, level, max (negativeLevel, v)); }; // limitTo

        LookAheadClipperPairResult result;
        result.stageOneExcess = stageOneLowPass.process (x - (ditherTerm + clip (x)));
        const auto y1 = lines.stageOne.oldest() - result.stageOneExcess;
        lines.stageOne.push (x);

        result.stageTwoExcess = stageTwoLowPass.process (y1 - (ditherTerm + clip (y1)));
        result.output = lines.stageTwo.oldest() - result.stageTwoExcess;
        lines.stageTwo.push (y1);

        return result;
    }

    void clearIfNotFinite() noexcept
    {
        stageOneLowPass.clearIfNotFinite();
        stageTwoLowPass.clearIfNotFinite();
    }

private:
    DirectFormSectionPair stageOneLowPass;
    DirectFormSectionPair stageTwoLowPass;
};
} // namespace tessaline
