#pragma once

#include <type_traits>

namespace tessaline
{
/** A constant in every lane, generated from its one scalar statement: a number in each lane, or a
    filter's lane coefficients from its scalar coefficients. Kept in memory, where the lane code reads it
    as an operand (spreading the number in the code would cost an instruction at each use).
    laneConstant<LanePair, releaseRate> is the release rate in both lanes. */
template <typename Lanes, const auto& value>
inline const Lanes laneConstant = []
{
    if constexpr (std::is_arithmetic_v<std::remove_cv_t<std::remove_reference_t<decltype (value)>>>)
        return Lanes::both (value);
    else
        return Lanes::of (value);
}();

/** 0 and 1 as numbers that laneConstant can spread, for lane code that reads them from memory like any
    other constant (a register cleared or loaded in the code changes how the step is scheduled). */
inline constexpr double zeroInLanes = 0.0;
inline constexpr double oneInLanes = 1.0;

/** Constants lane by lane, generated from their scalar statements: numbers in lane order, or filters'
    coefficients in lane order (laneConstantsOf<QuadOnePoleSection::Coefficients, a, a, b, c>). */
template <typename Lanes, const auto&... values>
inline const Lanes laneConstantsOf = []
{
    if constexpr ((std::is_arithmetic_v<std::remove_cv_t<std::remove_reference_t<decltype (values)>>> && ...))
        return Lanes::of (values...);
    else
        return Lanes::eachLane ({ values... });
}();
} // namespace tessaline
