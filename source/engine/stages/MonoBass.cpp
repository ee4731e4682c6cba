#include "engine/stages/MonoBass.h"

#include "engine/blocks/BuiltForAvx.h"
#include "engine/blocks/NonFiniteStates.h"

#include "engine/stages/StereoLanes.h"

namespace tessaline
{
void MonoBass::initialise() noexcept
{
    state = {};
    clearNonFiniteStates (highPass, firstOrder, sideHighPass);
}

TESSALINE_ALSO_BUILT_FOR_AVX void MonoBass::step (ChainSignals& s, const StageContext& context) noexcept
{
    const auto& in = s.conditionedInput;

    const auto high = LanePair::both (0.5) * firstOrder.highPass (highPass.process (lanesOf (in)));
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

void MonoBass::endOfSample (const ChainSignals&, const StageContext&) noexcept
{
}
} // namespace tessaline
