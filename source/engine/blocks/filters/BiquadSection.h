#pragma once

// The section rule (a second-order section's coefficients, divided by a0 where that is ordinary) and
// the transposed direct form II that runs it, for one value or several lanes.

#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "engine/blocks/lanes/ChannelPair.h"
#include "engine/blocks/lanes/LanePair.h"
#include "engine/blocks/lanes/LaneQuad.h"

namespace tessaline
{
/** Coefficients of one second-order section: numerator b0..b2, denominator a0..a2. */
struct SectionCoefficients
{
    std::array<double, 3> b { 1.0, 0.0, 0.0 };
    std::array<double, 3> a { 1.0, 0.0, 0.0 };
};

namespace detail
{
    // The stored designs keep a0 = 1; a section that does not is normalised per call on a working
    // copy, and an a0 of 0, 1 or non-finite takes no part at all.
    inline void normaliseSection (std::array<double, 3>& b, std::array<double, 3>& a) noexcept
    {
        const auto a0 = a[0];
        if (std::isfinite (a0) && a0 != 0.0 && a0 != 1.0)
        {
            b[0] /= a0;
            b[1] /= a0;
            b[2] /= a0;
            a[1] /= a0;
            a[2] /= a0;
        }
    }
} // namespace detail

/** A section prepared for running many samples: the coefficients as the section rule uses them
    (numerator and a1, a2 already divided by a0 where the rule divides), once per channel, and
    whether it is the identity section {1, 0, 0} / {1, 0, 0}. */
struct PreparedSection
{
    ChannelPair b0 { { 1.0, 1.0 } }, b1, b2, a1, a2;
    bool identity = true;
};

inline PreparedSection prepareSection (std::array<double, 3> b, std::array<double, 3> a) noexcept
{
    PreparedSection p;
    p.identity = b == std::array<double, 3> { 1.0, 0.0, 0.0 } && a == std::array<double, 3> { 1.0, 0.0, 0.0 };
    detail::normaliseSection (b, a);
    p.b0 = ChannelPair::both (b[0]);
    p.b1 = ChannelPair::both (b[1]);
    p.b2 = ChannelPair::both (b[2]);
    p.a1 = ChannelPair::both (a[1]);
    p.a2 = ChannelPair::both (a[2]);
    return p;
}

/** Which numerator a section has. The step leaves out the multiplies its shape makes needless (a
    product with 1 is the value itself, equal ends make one product serve twice) and otherwise keeps
    the general step's arithmetic, so a shape gives the general step's values. Coefficient words the
    shape fixes are not read. */
enum class Numerator
{
    general,      // b0, b1, b2
    evenEnds,     // b2 = b0
    oppositeEnds, // b1 = 0, b2 = -b0 (a band-pass)
    unitLead,     // b0 = 1 (the section's gain applied elsewhere)
    unitEnds      // b0 = b2 = 1
};

/** x as a plain value (double) or in every lane of a lane type. */
template <typename Value>
constexpr Value filled (double x) noexcept
{
    if constexpr (std::is_same_v<Value, double>)
        return x;
    else
        return Value::both (x);
}

/** The plain sections' clearIfNotFinite in any value type: lane by lane, where any of a section's
    states is not finite, all of that lane's states are cleared; the other lanes run on. */
template <typename Value, typename... States>
void clearNonFiniteLanes (States&... states) noexcept
{
    constexpr std::size_t numLanes = sizeof (Value) / sizeof (double);
    std::array<std::array<double, numLanes>, sizeof...(States)> values;
    std::size_t next = 0;
    if constexpr (std::is_same_v<Value, double>)
        ((values[next++][0] = states), ...);
    else
        ((states.store (values[next++].data())), ...);

    for (std::size_t lane = 0; lane < numLanes; ++lane)
    {
        auto finite = true;
        for (const auto& state : values)
            finite = finite && std::isfinite (state[lane]);
        if (! finite)
            for (auto& state : values)
                state[lane] = 0.0;
    }

    next = 0;
    if constexpr (std::is_same_v<Value, double>)
        ((states = values[next++][0]), ...);
    else
        ((states = Value::load (values[next++].data())), ...);
}

/** The transposed direct form II of a second-order section (Order 2) or of a first-order one (Order
    1, b2 = a2 = 0), for one value (double) or several lanes (LanePair, LaneQuad):
    y = b0 x + z1, z1 := b1 x + z2 - a1 y, z2 := b2 x - a2 y. Every form runs the same template, so
    each lane rounds exactly as the plain value does. */
template <typename Value, Numerator Shape = Numerator::general, int Order = 2>
class TransposedForm
{
    static_assert (Order == 1 || Order == 2);
    static_assert (Shape != Numerator::oppositeEnds, "no transposed section runs a band-pass numerator");
    static_assert (Order == 2 || Shape == Numerator::general, "a first-order section runs its numerator as it is");

    static constexpr bool unitLead = Shape == Numerator::unitLead || Shape == Numerator::unitEnds;

public:
    struct Coefficients
    {
        Value b0, b1, b2, a1, a2;

        /** Whether a section has this numerator and order. */
        static bool runs (const SectionCoefficients& section) noexcept
        {
            const auto& b = section.b;
            const auto ofOrder = Order == 2 || (b[2] == 0.0 && section.a[2] == 0.0);
            switch (Shape)
            {
                case Numerator::evenEnds: return ofOrder && b[2] == b[0];
                case Numerator::unitLead: return ofOrder && b[0] == 1.0;
                case Numerator::unitEnds: return ofOrder && b[0] == 1.0 && b[2] == 1.0;
                default: return ofOrder;
            }
        }

        /** The section as the section rule runs it (normalised where the rule normalises); with a
            unit lead, its numerator divided by b0, which the caller applies as a gain (gainOf). */
        static Coefficients of (const SectionCoefficients& section) noexcept
        {
            return of (prepareSection (section.b, section.a));
        }

        static Coefficients of (const PreparedSection& p) noexcept
        {
            const auto word = [] (const ChannelPair& w) { return filled<Value> (w.value[0]); };
            Coefficients c { word (p.b0), word (p.b1), word (p.b2), word (p.a1), word (p.a2) };
            if constexpr (unitLead)
                c = { filled<Value> (1.0), c.b1 / c.b0, c.b2 / c.b0, c.a1, c.a2 };
            return c;
        }

        /** A prepared section for a stereo pair, in its two lanes. */
        static Coefficients lanesOf (const PreparedSection& p) noexcept
        {
            return { p.b0.lanes(), p.b1.lanes(), p.b2.lanes(), p.a1.lanes(), p.a2.lanes() };
        }

        /** The gain a unit-lead numerator leaves to the caller: the section's b0 once normalised. */
        static double gainOf (const SectionCoefficients& section) noexcept
        {
            return prepareSection (section.b, section.a).b0.value[0];
        }

        /** In a quad: the first pair of lanes runs `first`, the second `second`. */
        static Coefficients sideBySide (const SectionCoefficients& first, const SectionCoefficients& second) noexcept
        {
            using Pair = typename TransposedForm<decltype (Value().first()), Shape, Order>::Coefficients;
            const auto a = Pair::of (first);
            const auto b = Pair::of (second);
            return { Value::of (a.b0, b.b0), Value::of (a.b1, b.b1), Value::of (a.b2, b.b2), Value::of (a.a1, b.a1),
                     Value::of (a.a2, b.a2) };
        }
    };

    /** One sample on states kept elsewhere, with any coefficients of this layout; the first-order
        step leaves z2 (a zero) alone. */
    template <typename Words>
    TESSALINE_LANES_INLINE static Value step (Value x, const Words& c, Value& z1, [[maybe_unused]] Value& z2) noexcept
    {
        const auto lead = leadProduct (x, c);
        const auto y = lead + z1;
        if constexpr (Order == 1)
        {
            z1 = c.b1 * x - c.a1 * y;
        }
        else
        {
            z1 = c.b1 * x + z2 - c.a1 * y;
            z2 = endProduct (x, lead, c) - c.a2 * y;
        }
        return y;
    }

    TESSALINE_LANES_INLINE Value process (Value x, const Coefficients& c) noexcept { return step (x, c, z1, z2); }

    void reset() noexcept { z1 = z2 = Value {}; }
    void clearIfNotFinite() noexcept { clearNonFiniteLanes<Value> (z1, z2); }

private:
    template <typename Words>
    TESSALINE_LANES_INLINE static Value leadProduct (Value x, const Words& c) noexcept
    {
        if constexpr (unitLead)
            return x;
        else
            return c.b0 * x;
    }

    template <typename Words>
    TESSALINE_LANES_INLINE static Value endProduct (Value x, Value lead, const Words& c) noexcept
    {
        if constexpr (Shape == Numerator::evenEnds || Shape == Numerator::unitEnds)
            return lead;
        else
            return c.b2 * x;
    }

    Value z1 {};
    Value z2 {};
};

/** One sample through a transposed direct form II section by the section rule. b and a are the
    caller's working copies; the new state goes to z1Out/z2Out (which may alias the current state). */
inline void biquadStep (std::array<double, 3> b, std::array<double, 3> a, double x, double z1, double z2,
                        double& y, double& z1Out, double& z2Out) noexcept
{
    detail::normaliseSection (b, a);
    y = TransposedForm<double>::step (x, TransposedForm<double>::Coefficients { b[0], b[1], b[2], a[1], a[2] }, z1, z2);
    z1Out = z1;
    z2Out = z2;
}

/** A left/right pair through one coefficient set; state order z1 left, z2 left, z1 right, z2 right. */
inline void stereoBiquadStep (std::array<double, 3> b, std::array<double, 3> a, double xLeft, double xRight,
                              const std::array<double, 4>& state, double& yLeft, double& yRight,
                              std::array<double, 4>& stateOut) noexcept
{
    detail::normaliseSection (b, a);
    const TransposedForm<double>::Coefficients c { b[0], b[1], b[2], a[1], a[2] };
    auto z = state; // stateOut may be the same array
    yLeft = TransposedForm<double>::step (xLeft, c, z[0], z[1]);
    yRight = TransposedForm<double>::step (xRight, c, z[2], z[3]);
    stateOut = z;
}

/** The states of one section for a stereo pair as the lane steps keep them: both channels' z1
    side by side, then both z2. */
struct StereoSectionState
{
    ChannelPair z1, z2;

    bool isZero() const noexcept
    {
        return z1.value[0] == 0.0 && z1.value[1] == 0.0 && z2.value[0] == 0.0 && z2.value[1] == 0.0;
    }
};

/** stereoBiquadStep with a prepared section on a left/right lane pair (left in lane 0): the same
    operations, to the last bit (NaN payloads aside). Returns the output pair. */
template <Numerator Shape = Numerator::general>
LanePair stereoSectionStep (const PreparedSection& c, StereoSectionState& z, LanePair x) noexcept
{
    using Section = TransposedForm<LanePair, Shape>;
    auto z1 = z.z1.lanes(), z2 = z.z2.lanes();
    const auto y = Section::step (x, Section::Coefficients::lanesOf (c), z1, z2);
    z.z1.set (z1);
    z.z2.set (z2);
    return y;
}

/** stereoBiquadStep with a prepared section, in place (state order as there). */
inline void stereoPreparedStep (const PreparedSection& c, double& left, double& right, std::array<double, 4>& state) noexcept
{
    StereoSectionState z { { { state[0], state[2] } }, { { state[1], state[3] } } };
    const auto y = stereoSectionStep (c, z, LanePair::of (left, right));
    left = y.lane0();
    right = y.lane1();
    state = { z.z1.value[0], z.z2.value[0], z.z1.value[1], z.z2.value[1] };
}

/** A left/right pair as lanes, and back. */
inline LanePair lanesOf (double left, double right) noexcept { return LanePair::of (left, right); }

inline void fromLanes (LanePair x, double& left, double& right) noexcept
{
    left = x.lane0();
    right = x.lane1();
}
} // namespace tessaline
