#include "engine/stages/MonoBass.h"

#include "engine/blocks/NonFiniteStates.h"

namespace tessaline
{
void MonoBass::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (highPassLeft, highPassRight, firstOrderLeft, firstOrderRight, sideHighPass);
}

void MonoBass::step (ChainSignals& s, const StageContext& context) noexcept
{
    const auto& in = s.conditionedInput;

    const auto leftHigh = firstOrderLeft.highPass (highPassLeft.process (in.left, highPass25HzSecondOrder), highPass25HzFirstOrder);
    const auto rightHigh = firstOrderRight.highPass (highPassRight.process (in.right, highPass25HzSecondOrder), highPass25HzFirstOrder);

    constexpr double half = 0.5;
    const auto mid = half * leftHigh + half * rightHigh;
    const auto side = half * leftHigh - half * rightHigh;
    const auto sideHigh = sideHighPass.process (side, sideHighPass100Hz);

    const auto monoBassOn = context.inputs.monoBass > switchOnAbove;
    const auto l1r1 = monoBassOn ? StereoPair { mid + sideHigh, mid - sideHigh } : in;

    const auto allPassed = state.sideAllPass2.process (state.sideAllPass1.process (monoBassOn ? sideHigh : side, sideAllPassCoefficient),
                                                       sideAllPassCoefficient);

    s.l2r2 = context.inputs.tessalineBass > switchOnAbove ? StereoPair { mid + allPassed, mid - allPassed } : l1r1;
}

void MonoBass::endOfSample (const ChainSignals&, const StageContext&) noexcept
{
}
} // namespace tessaline
