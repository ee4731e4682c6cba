#pragma once

// The wide form fuses a product into the sum it feeds and rounds once where the baseline form rounds
// twice, so a result of one form lies within a few units in the last place of the other's at each
// such step; recursive filters carry that on (up to 1e-11 through the 25 Hz high-passes). Tests that
// hold a stage's wide form against its baseline form, or against plain scalar code, compare continuous
// values within acrossForms: 1e-9, absolute up to 1 and relative above. That is far above what fused
// rounding leaves and far below what a real fault gives (a coefficient wrong in its fourth digit moves
// a result by some 1e-4). Where both sides run the same form nothing may differ: bitForBit.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iomanip>
#include <limits>
#include <type_traits>

#include "engine/ChainSignals.h"
#include "engine/blocks/BitPattern.h"
#include "engine/blocks/lanes/InstructionSet.h"
#include "engine/blocks/lanes/LaneQuad.h"

namespace tessaline::test
{
/** How closely two results must agree: within a tolerance, or to the bit where it is 0. */
struct Agreement
{
    double tolerance;
};

/** Both sides from the same form: the same bits (signed zeros told apart; any NaN matches any NaN). */
constexpr Agreement bitForBit { 0.0 };

/** One side from the wide form, the other from the baseline form or from plain scalar code. */
constexpr Agreement acrossForms { 1e-9 };

/** Runs code in the baseline form, or in the wide form where the processor has it, until the end of
    the scope; then in the wide form again, even when an assertion leaves the test early. */
class FormForScope
{
public:
    explicit FormForScope (bool wide) noexcept { enableWideForms (wide); }
    ~FormForScope() { enableWideForms (true); }
    FormForScope (const FormForScope&) = delete;
    FormForScope& operator= (const FormForScope&) = delete;

    /** How closely the form running must agree with plain scalar code that does the baseline's arithmetic. */
    Agreement agreement() const noexcept { return wideFormsEnabled() ? acrossForms : bitForBit; }
};

/** A form's four-lane type, handed to code that runs in it. */
template <typename QuadType>
struct InForm
{
    using Quad = QuadType;
};

namespace detail
{
#if TESSALINE_WIDE_FORMS
    template <typename Body>
    TESSALINE_WIDE_FORM void runInWideForm (Body& body)
    {
        body (InForm<WideQuad> {});
    }
#endif

    template <typename Body>
    TESSALINE_BASELINE_FORM void runInBaselineForm (Body& body)
    {
        body (InForm<BaselineQuad> {});
    }
} // namespace detail

/** Calls body (InForm<Quad>) compiled in the form that runs now (see FormForScope), as the chain
    would: body is a generic lambda that takes its four-lane type as `typename decltype (form)::Quad`.
    Keep it to the engine's calls; the checks go outside. */
template <typename Body>
void inRunningForm (Body&& body)
{
#if TESSALINE_WIDE_FORMS
    if (wideFormsEnabled())
        return detail::runInWideForm (body);
#endif
    detail::runInBaselineForm (body);
}

/** How far apart two values are on acrossForms' scale: absolute up to 1, relative above. Equal values
    (equal infinities too) and two NaNs are 0 apart; a NaN or an infinity against anything else is
    infinitely far. */
inline double formDifference (double a, double b) noexcept
{
    if (a == b || (std::isnan (a) && std::isnan (b)))
        return 0.0;
    if (! std::isfinite (a) || ! std::isfinite (b))
        return std::numeric_limits<double>::infinity();
    return std::abs (a - b) / std::max ({ 1.0, std::abs (a), std::abs (b) });
}

inline bool valuesAgree (double a, double b, Agreement agreement) noexcept
{
    return agreement.tolerance == 0.0 ? bitsOf (a) == bitsOf (b) : formDifference (a, b) <= agreement.tolerance;
}

/** The doubles a state made only of doubles (and arrays of them) holds, in memory order, so that two
    states can be compared value by value. */
template <typename State>
std::array<double, sizeof (State) / sizeof (double)> doublesOf (const State& state) noexcept
{
    static_assert (std::is_trivially_copyable_v<State> && sizeof (State) % sizeof (double) == 0);
    std::array<double, sizeof (State) / sizeof (double)> values;
    std::memcpy (values.data(), &state, sizeof state);
    return values;
}

namespace detail
{
    template <typename Visit>
    void visitPairs (double a, double b, Visit& visit)
    {
        visit (a, b);
    }

    template <typename Visit>
    void visitPairs (const StereoPair& a, const StereoPair& b, Visit& visit)
    {
        visit (a.left, b.left);
        visit (a.right, b.right);
    }

    template <typename T, std::size_t N, typename Visit>
    void visitPairs (const std::array<T, N>& a, const std::array<T, N>& b, Visit& visit)
    {
        for (std::size_t i = 0; i < N; ++i)
            visitPairs (a[i], b[i], visit);
    }
} // namespace detail

/** Whether a and b (doubles, stereo pairs, or arrays of them compared value by value) agree; on
    failure, the first values apart, where they sit and how far apart they are. */
template <typename T>
::testing::AssertionResult agree (const T& a, const T& b, Agreement agreement)
{
    std::size_t count = 0, apartAt = 0;
    double first = 0.0, second = 0.0;
    bool apart = false;
    auto visit = [&] (double x, double y)
    {
        if (! apart && ! valuesAgree (x, y, agreement))
        {
            apart = true;
            apartAt = count;
            first = x;
            second = y;
        }
        ++count;
    };
    detail::visitPairs (a, b, visit);
    if (! apart)
        return ::testing::AssertionSuccess();

    auto failure = ::testing::AssertionFailure() << std::setprecision (17) << first << " against " << second;
    if (count > 1)
        failure << " (value " << apartAt << " of " << count << ")";
    if (agreement.tolerance == 0.0)
        return failure << ", not the same bits";
    return failure << ", " << formDifference (first, second) << " apart";
}
} // namespace tessaline::test
