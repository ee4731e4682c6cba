#pragma once

#include <limits>
#include <vector>

namespace tessaline::test
{
/** Values that find the corners of a lane operation: signed zeros, subnormals, a huge value,
    infinities and NaN, among ordinary ones. */
inline const std::vector<double>& awkwardValues()
{
    static const std::vector<double> values { 0.0, -0.0, 1.0, -2.5, 1e-310, -1e-310, 1e300,
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(),
                                              std::numeric_limits<double>::quiet_NaN(), 0.1, 3.0 };
    return values;
}
} // namespace tessaline::test
