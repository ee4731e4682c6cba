#include "engine/stages/MonoBass.h"

#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/NonFiniteStates.h"

#include "engine/stages/StereoLanes.h"

namespace tessaline
{
namespace
{
    // The channel filters' coefficients in both lanes, kept in memory for the lane operations to read.
    namespace lanes
    {
        const auto highPass25HzSecondOrder = LaneDirectFormSection::Coefficients::of (MonoBass::highPass25HzSecondOrder);
        // The halves that form mid and side taken in the first-order section's gain.
        const auto halfHighPass25HzFirstOrder = LaneOnePoleSection::Coefficients::of (
            OnePoleCoefficients { 0.5 * MonoBass::highPass25HzFirstOrder.b, MonoBass::highPass25HzFirstOrder.p });
    } // namespace lanes
} // namespace

void MonoBass::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (highPass, firstOrder, sideHighPass);
}

void MonoBass::step (ChainSignals& s, const StageContext& context) noexcept
{
    runInBestForm (*this, s, context);
}

inline void MonoBass::run (ChainSignals& s, const StageContext& context) noexcept
{
    const auto& in = s.conditionedInput;

    const auto high = firstOrder.highPass (highPass.process (lanesOf (in), lanes::highPass25HzSecondOrder), lanes::halfHighPass25HzFirstOrder);
    const auto halfLeft = high.lane0();
    const auto halfRight = high.lane1();
    const auto mid = halfLeft + halfRight;
    const auto side = halfLeft - halfRight;
    const auto sideHigh = sideHighPass.process (side, sideHighPass100Hz);

    const auto monoBassOn = context.inputs.monoBass > switchOnAbove;
    const auto l1r1 = monoBassOn ? StereoPair { mid + sideHigh, mid - sideHigh } : in;

    const auto allPassed = state.sideAllPass2.process (state.sideAllPass1.process (monoBassOn ? sideHigh : side, sideAllPassCoefficient),
                                                       sideAllPassCoefficient);

    s.l2r2 = context.inputs.tessalineBass > switchOnAbove ? StereoPair { mid + allPassed, mid - allPassed } : l1r1;
}
} // namespace tessaline
