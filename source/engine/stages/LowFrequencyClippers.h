#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/ChainSignals.h"
#include "engine/blocks/filters/DelayLine.h"
#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/lanes/LaneConstants.h"
#include "engine/blocks/dynamics/LookAheadClipperPair.h"
#include "engine/blocks/filters/OnePoleSection.h"
#include "engine/blocks/filters/SharedFilters.h"
#include "engine/blocks/filters/LaneSections.h"

namespace tessaline
{
/** The second two-stage look-ahead low-frequency clipper, giving limiterInput. Owns the
    clipper dither.

    Its clip level follows the LUFS Target (a louder target leaves more room) and, under Tessaline
    Bass, the 85 Hz peak of the programme. The audio is delayed 157 samples before the clipper so
    that the level reacts ahead of it; the clipper adds its own 169. */
struct LowFrequencyClippers
{
    static constexpr bool runsInQuads = false;

    static constexpr std::size_t clipInputDelayLength = 157;
    static constexpr std::size_t totalDelay
        = clipInputDelayLength + lookAheadClipperStageOneDelay + lookAheadClipperStageTwoDelay; // 326

    /** Everything initialise resets. */
    struct State
    {
        DelayLine<LanePair, clipInputDelayLength> clipInputDelay; // left in lane 0
        StereoLookAheadClipperLines clipperLines;
    };

    void initialise() noexcept;
    /** One sample, in the form of the chain it is compiled into. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&, RandomSource& clipperDither) noexcept { clipperDither.draw(); }

    State state;

    /** This sample's clip level c, kept for inspection; nothing reads it back. */
    double clipLevel = 0.0;

    // Runs on across initialise: the clipper's excess low-passes and the clip-level filters.
    StereoLookAheadClipperFilters clipperFilters;
    OnePoleSection slowLevelSmoother; // 1 Hz
    LaneDirectFormSection lowPeakLowPass; // 85 Hz
    LaneOnePoleSection lowPeakHighPasses; // 85 Hz in lane 0, 60 Hz in lane 1, both on the low peak
    DirectFormSection clipLevelLowPass150Hz;
    DirectFormSection clipLevelLowPass500Hz;
};

namespace lowFrequencyClippersDetail
{
    // Reference level: room above the LUFS Target.
    inline constexpr double referenceScale = 3.2 * 0.4731;
    inline constexpr double targetScale = 3.16228;
    inline constexpr double slowLevelShare = 0.79; // of the reference, into the shared 1 Hz smoother

    inline constexpr DirectFormCoefficients lowPass85Hz
        = DirectFormCoefficients::lowPass (3.0707695483742851e-05, -1.9842651104561944, 0.9843879412381291);
    inline constexpr OnePoleCoefficients highPass85Hz { 0.9944674846269356, 0.9889349692538711 };
    inline constexpr OnePoleCoefficients highPass60Hz { 0.9960883500887534, 0.9921767001775069 };
    inline constexpr DirectFormCoefficients lowPass500Hz
        = DirectFormCoefficients::lowPass (0.0010232176384709004, -1.9075016260460764, 0.91159449659996);

    inline constexpr double bassSwitchThreshold = 0.15;
    inline constexpr double fastSwingThreshold = 0.15;
    inline constexpr double fastSwingFactor = 0.89;
} // namespace lowFrequencyClippersDetail

inline void LowFrequencyClippers::run (ChainSignals& s, const StageContext& context) noexcept
{
    using namespace lowFrequencyClippersDetail;

    const auto bassOn = context.inputs.tessalineBass > bassSwitchThreshold;
    const auto& x = s.bassStageOut; // undelayed, for the level

    const auto reference = referenceScale * std::max (1.0, targetScale * s.levelTargetRatio + 1.0);
    const auto peak = std::max (std::abs (x.left), std::abs (x.right));
    const auto slowLevel = slowLevelSmoother.lowPass (std::max (slowLevelShare * reference, peak), smoother1Hz);

    const auto low = abs (lowPeakLowPass.process (LanePair::of (x.left, x.right), laneConstant<LaneDirectFormSection::Coefficients, lowPass85Hz>));
    const auto lowPeak = std::max (low.lane0(), low.lane1());
    const auto fastPeaks = lowPeakHighPasses.highPass (LanePair::both (lowPeak), laneConstantsOf<LaneOnePoleSection::Coefficients, highPass85Hz, highPass60Hz>);
    const auto fast = fastPeaks.lane0();

    const auto h = bassOn ? std::min (reference, fast) : 0.0;
    auto level = clipLevelLowPass150Hz.process (std::min (reference, std::max (h, slowLevel)), butterworthLowPass150Hz);
    if (fastPeaks.lane1() > fastSwingThreshold)
        level *= fastSwingFactor;

    // The 500 Hz low-pass runs in both switch positions, so it is settled when the switch goes on.
    const auto smoothedLevel = clipLevelLowPass500Hz.process (level, lowPass500Hz);
    clipLevel = bassOn ? smoothedLevel : level;

    const auto delayed = state.clipInputDelay.oldest();
    state.clipInputDelay.push (LanePair::of (x.left, x.right));
    const auto dither = context.noise.clipperDither.value;
    const auto clipped = runStereoLookAheadClipperWithExcesses (state.clipperLines, clipperFilters, delayed, clipLevel, dither,
                                                                laneConstant<StereoLookAheadClipperDesign, lookAheadClipperDesign>);
    s.limiterInput = { clipped.output.lane0(), clipped.output.lane1() };
}
} // namespace tessaline
