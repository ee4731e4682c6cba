#pragma once

#include <cstdint>
#include <cstring>

namespace tessaline::test
{
/** The bit pattern of a double, so that signed zeros and neighbouring values tell apart; every NaN
    gives the same pattern (which operand's NaN an operation passes on is the compiler's choice). */
inline std::uint64_t bitsOf (double x) noexcept
{
    if (x != x)
        return 0x7ff8000000000000ull;
    std::uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}
} // namespace tessaline::test
