#include "engine/stages/LowFrequencyClippers.h"

#include <algorithm>
#include <cmath>

#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/NonFiniteStates.h"

namespace tessaline
{
namespace
{
    // Reference level: room above the LUFS Target.
    constexpr double referenceScale = 3.2 * 0.4731;
    constexpr double targetScale = 3.16228;
    constexpr double slowLevelShare = 0.79;
    constexpr OnePoleCoefficients smoother1Hz { 6.5445563641112835e-05, 0.9998691088727178 };

    const auto lowPass85Hz = LaneDirectFormSection::Coefficients::of (
        DirectFormCoefficients::lowPass (3.0707695483742851e-05, -1.9842651104561944, 0.9843879412381291));
    constexpr OnePoleCoefficients highPass85Hz { 0.9944674846269356, 0.9889349692538711 };
    constexpr OnePoleCoefficients highPass60Hz { 0.9960883500887534, 0.9921767001775069 };
    const LaneOnePoleSection::Coefficients highPasses85And60Hz { LanePair::of (highPass85Hz.b, highPass60Hz.b),
                                                                 LanePair::of (highPass85Hz.p, highPass60Hz.p) };
    constexpr DirectFormCoefficients lowPass150Hz
        = DirectFormCoefficients::lowPass (9.5060029449229054e-05, -1.9722337291952663, 0.972613969313063);
    constexpr DirectFormCoefficients lowPass500Hz
        = DirectFormCoefficients::lowPass (0.0010232176384709004, -1.9075016260460764, 0.91159449659996);

    constexpr double bassSwitchThreshold = 0.15;
    constexpr double fastSwingThreshold = 0.15;
    constexpr double fastSwingFactor = 0.89;

    const auto clipperDesign = StereoLookAheadClipperDesign::of (lookAheadClipperDesign);
} // namespace

void LowFrequencyClippers::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (slowLevelSmoother, lowPeakLowPass, lowPeakHighPasses,
                          clipLevelLowPass150Hz, clipLevelLowPass500Hz);
    clearNonFiniteStates (clipperFilters.stageOneLowPass, clipperFilters.stageTwoLowPass);
}

void LowFrequencyClippers::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestForm (*this, s, context);
}

inline void LowFrequencyClippers::run (ChainSignals& s, const StageContext& context) noexcept
{
    const auto bassOn = context.inputs.tessalineBass > bassSwitchThreshold;
    const auto& x = s.bassStageOut; // undelayed, for the level

    const auto reference = referenceScale * std::max (1.0, targetScale * s.levelTargetRatio + 1.0);
    const auto peak = std::max (std::abs (x.left), std::abs (x.right));
    const auto slowLevel = slowLevelSmoother.lowPass (std::max (slowLevelShare * reference, peak), smoother1Hz);

    const auto low = abs (lowPeakLowPass.process (LanePair::of (x.left, x.right), lowPass85Hz));
    const auto lowPeak = std::max (low.lane0(), low.lane1());
    const auto fastPeaks = lowPeakHighPasses.highPass (LanePair::both (lowPeak), highPasses85And60Hz);
    const auto fast = fastPeaks.lane0();

    const auto h = bassOn ? std::min (reference, fast) : 0.0;
    auto level = clipLevelLowPass150Hz.process (std::min (reference, std::max (h, slowLevel)), lowPass150Hz);
    if (fastPeaks.lane1() > fastSwingThreshold)
        level *= fastSwingFactor;

    // The 500 Hz low-pass runs in both switch positions, so it is settled when the switch goes on.
    const auto smoothedLevel = clipLevelLowPass500Hz.process (level, lowPass500Hz);
    clipLevel = bassOn ? smoothedLevel : level;

    const auto delayed = state.clipInputDelay.oldest();
    state.clipInputDelay.push (LanePair::of (x.left, x.right));
    const auto dither = context.noise.clipperDither.value;
    const auto clipped = runStereoLookAheadClipperWithExcesses (state.clipperLines, clipperFilters, delayed, clipLevel, dither, clipperDesign);
    s.limiterInput = { clipped.output.lane0(), clipped.output.lane1() };
}

} // namespace tessaline
