#pragma once

#include "engine/ChainSignals.h"
#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/lanes/LaneConstants.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/filters/OnePoleSection.h"
#include "engine/blocks/filters/SharedFilters.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
/** The 25 Hz high-pass, Mono Bass (side high-passed at 100 Hz) and the Tessaline Bass side all-pass
    pair. With both switches off the played-back pair passes untouched. */
struct MonoBass
{
    static constexpr bool runsInQuads = false;

    static constexpr double switchOnAbove = 0.5;

    // 3rd-order Butterworth high-pass at 25 Hz: a second-order section (Q 1.0), then a first-order one.
    static constexpr DirectFormCoefficients highPass25HzSecondOrder =
        DirectFormCoefficients::highPass (0.998363756739581, -1.99672216762797, 0.996732859330352);
    static constexpr double highPass25HzFirstOrderGain = 0.998366425298752;
    static constexpr double highPass25HzFirstOrderA1 = -0.996732850597504;
    static constexpr OnePoleCoefficients highPass25HzFirstOrder { highPass25HzFirstOrderGain, -highPass25HzFirstOrderA1 };

    // Both all-pass poles at -0.999: the pair only turns the phase close to 24 kHz.
    static constexpr double sideAllPassCoefficient = 0.999;

    /** Everything initialise resets: the side all-pass pair. */
    struct State
    {
        FirstOrderAllPass sideAllPass1;
        FirstOrderAllPass sideAllPass2;
    };

    void initialise() noexcept;
    /** One sample, in the form of the chain it is compiled into. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&) noexcept {}

    State state;

    // Runs on across initialise, from zero at construction only.
    LaneDirectFormSection highPass; // both channels side by side, left in lane 0
    LaneOnePoleSection firstOrder;
    DirectFormSection sideHighPass;
};

namespace monoBassDetail
{
    // The halves that form mid and side taken in the first-order section's gain.
    inline constexpr OnePoleCoefficients halfHighPass25HzFirstOrder { 0.5 * MonoBass::highPass25HzFirstOrder.b,
                                                                      MonoBass::highPass25HzFirstOrder.p };
} // namespace monoBassDetail

inline void MonoBass::run (ChainSignals& s, const StageContext& context) noexcept
{
    using namespace monoBassDetail;

    const auto& in = s.conditionedInput;

    const auto high = firstOrder.highPass (highPass.process (lanesOf (in), laneConstant<LaneDirectFormSection::Coefficients, highPass25HzSecondOrder>),
                                           laneConstant<LaneOnePoleSection::Coefficients, halfHighPass25HzFirstOrder>);
    const auto halfLeft = high.lane0();
    const auto halfRight = high.lane1();
    const auto mid = halfLeft + halfRight;
    const auto side = halfLeft - halfRight;
    // The side signal through the shared 100 Hz Butterworth high-pass.
    const auto sideHigh = sideHighPass.process (side, butterworthHighPass100Hz);

    const auto monoBassOn = context.inputs.monoBass > switchOnAbove;
    const auto l1r1 = monoBassOn ? StereoPair { mid + sideHigh, mid - sideHigh } : in;

    const auto allPassed = state.sideAllPass2.process (state.sideAllPass1.process (monoBassOn ? sideHigh : side, sideAllPassCoefficient),
                                                       sideAllPassCoefficient);

    s.l2r2 = context.inputs.tessalineBass > switchOnAbove ? StereoPair { mid + allPassed, mid - allPassed } : l1r1;
}
} // namespace tessaline
