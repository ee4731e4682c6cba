#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "engine/blocks/lanes/LanePair.h"

namespace tessaline
{
namespace detail
{
    template <typename T>
    inline constexpr bool isNumber = std::is_arithmetic_v<std::remove_cv_t<std::remove_reference_t<T>>>;

    template <typename T>
    struct IsArray : std::false_type
    {
    };

    template <typename T, std::size_t N>
    struct IsArray<std::array<T, N>> : std::true_type
    {
    };
} // namespace detail

/** A constant in every lane, generated from its one scalar statement: a number in each lane, or a
    filter's lane coefficients from its scalar coefficients (with what the lane form takes beside
    them, such as the gain a cascade folds in), or an array of such lane values from the array of
    their scalar statements, one by one. Kept in memory, where the lane code reads it as an
    operand (spreading the number in the code would cost an instruction at each use).
    laneConstant<LanePair, releaseRate> is the release rate in both lanes.
    The scalar statement is an inline constexpr: on a namespace-scope constexpr without inline, which
    each file has a copy of, the lane constant is that file's own too, and the compiler then lays out
    the chain's step differently (it cost the wide form some 15 instructions a sample). */
template <typename Lanes, const auto& value, const auto&... alongside>
inline const Lanes laneConstant = []
{
    if constexpr (detail::isNumber<decltype (value)> && sizeof...(alongside) == 0)
        return Lanes::both (value);
    else if constexpr (detail::IsArray<Lanes>::value && sizeof...(alongside) == 0)
    {
        Lanes lanes {};
        for (std::size_t i = 0; i < lanes.size(); ++i)
            if constexpr (detail::isNumber<decltype (value[i])>)
                lanes[i] = Lanes::value_type::both (value[i]);
            else
                lanes[i] = Lanes::value_type::of (value[i]);
        return lanes;
    }
    else
        return Lanes::of (value, alongside...);
}();

/** One element of a scalar array constant (a section of a cascade) as a constant of its own, for
    laneConstant to take: a template argument cannot name a part of an object.
    laneConstant<LaneDirectFormSection::Coefficients, elementOf<cascade, 2>> is the third section in both lanes. */
template <const auto& array, std::size_t index>
inline constexpr auto elementOf = array[index];

/** 0 and 1 as numbers that laneConstant can spread, for lane code that reads them from memory like any
    other constant (a register cleared or loaded in the code changes how the step is scheduled). */
inline constexpr double zeroInLanes = 0.0;
inline constexpr double oneInLanes = 1.0;

/** Constants lane by lane, generated from their scalar statements: numbers in lane order, or filters'
    coefficients in lane order (laneConstantsOf<QuadOnePoleSection::Coefficients, a, a, b, c>,
    laneConstantsOf<LaneOnePoleSection::Coefficients, a, b>). */
template <typename Lanes, const auto&... values>
inline const Lanes laneConstantsOf = []
{
    if constexpr ((detail::isNumber<decltype (values)> && ...) && sizeof...(values) == 4)
    {
        // A quad from its two pairs, as the quad forms are made.
        const double lanes[] { values... };
        return Lanes::of (LanePair::of (lanes[0], lanes[1]), LanePair::of (lanes[2], lanes[3]));
    }
    else if constexpr ((detail::isNumber<decltype (values)> && ...))
        return Lanes::of (values...);
    else
    {
        // As many filters as lanes: an array of another length does not convert.
        using Filter = std::common_type_t<std::remove_cv_t<std::remove_reference_t<decltype (values)>>...>;
        return Lanes::eachLane (std::array<Filter, sizeof...(values)> { values... });
    }
}();

/** Filters side by side in a quad, generated from their scalar statements: the first in the first
    pair of lanes, the second in the second (with what the lane form takes beside each, such as a
    cascade's folded gain): laneConstantsSideBySide<QuadOnePoleSection::Coefficients, a, b>. */
template <typename Lanes, const auto&... values>
inline const Lanes laneConstantsSideBySide = Lanes::sideBySide (values...);
} // namespace tessaline
