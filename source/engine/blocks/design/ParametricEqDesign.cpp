#include "engine/blocks/design/ParametricEqDesign.h"

#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/utilities/MathConstants.h"

#include <cmath>

namespace tessaline
{
namespace
{
    using math::pi;
    constexpr double notchEdgeGainDb = -3.010299956639812;
} // namespace

using parametricEqDetail::flatThreshold;
using parametricEqDetail::isFlat;
using parametricEqDetail::peakSection;

ParametricEqShape parametricEqShape (double centre, double bandwidth) noexcept
{
    // Only the upper ends are limited: a negative width is taken as 0 below, a negative centre
    // mirrors onto the positive one through the cosine.
    const auto w = centre > 1.0 ? 1.0 : centre;
    const auto d = bandwidth > 1.0 ? 1.0 : bandwidth;

    // fmax, not std::max: a NaN width counts as 0 like a negative one. The three exact cosines keep
    // the shelves exactly first-order and the quarter-rate peak free of a tiny b1/a1 left by
    // cos (pi / 2).
    return { std::tan (std::fmax (d, 0.0) * pi / 2.0), w == 0.0 ? 1.0 : (w == 1.0 ? -1.0 : (w == 0.5 ? 0.0 : std::cos (w * pi))) };
}

SectionCoefficients designParametricEq (double gainDb, double centre, double bandwidth) noexcept
{
    return designParametricEq (gainDb, parametricEqShape (centre, bandwidth));
}

SectionCoefficients designParametricEq (double gainDb, const ParametricEqShape& shape) noexcept
{
    if (std::fabs (gainDb) <= flatThreshold)
        return {};

    const auto edgeGainDb = (std::isinf (gainDb) && gainDb < 0.0) ? notchEdgeGainDb : gainDb / 2.0;
    const auto peakPower = powChecked (10.0, gainDb / 10.0);
    const auto edgePower = powChecked (10.0, edgeGainDb / 10.0);

    if (isFlat (peakPower, edgePower))
        return {};

    return peakSection (std::sqrt (peakPower), std::sqrt ((peakPower - edgePower) / (edgePower - 1.0)), shape);
}

SectionCoefficients designParametricEqForMovingGain (double gainDb, const ParametricEqShape& shape) noexcept
{
    if (std::fabs (gainDb) <= flatThreshold || (std::isinf (gainDb) && gainDb < 0.0))
        return designParametricEq (gainDb, shape);

    return parametricEqDetail::movingGainPeak (gainDb, shape);
}
} // namespace tessaline
