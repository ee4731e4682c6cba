#pragma once

// An all-pass section whose numerator is its denominator reversed, in the transposed direct form, for
// one value (double) or several lanes (LanePair, LaneQuad): the reversal lets one multiply serve each
// coefficient twice, so a second-order section costs three multiplies where a general one costs five.
// The same template runs every form, so the lanes round exactly as the plain value does.

namespace tessaline
{
/** (a2 + a1 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2): y = a2 x + z1, z1 := a1 (x - y) + z2,
    z2 := x - a2 y. */
template <typename Value>
class SecondOrderAllPassSection
{
public:
    struct Coefficients
    {
        Value a1, a2;
    };

    Value process (Value x, const Coefficients& c) noexcept
    {
        const auto y = c.a2 * x + z1;
        z1 = c.a1 * (x - y) + z2;
        z2 = x - c.a2 * y;
        return y;
    }

private:
    Value z1 {};
    Value z2 {};
};
} // namespace tessaline
