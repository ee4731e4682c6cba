#pragma once

// The mathematical constants of the engine's designs and fast functions, each to the double it rounds to.
namespace tessaline::math
{
inline constexpr double pi = 3.141592653589793;
inline constexpr double inverseLn10 = 0.43429448190325182765; // 1 / ln 10: log10 x is ln x times this
inline constexpr double ln10Over20 = 0.11512925464970229;     // ln 10 / 20: 10^(x / 20) is e^(x times this)

// ln 2 in two parts for argument reduction: the high part's last bits are zero, so k ln2High is exact
// for every whole k the exponential and logarithm meet, and the low part carries the rest.
inline constexpr double ln2High = 6.93147180369123816490e-01;
inline constexpr double ln2Low = 1.90821492927058770002e-10;
} // namespace tessaline::math
