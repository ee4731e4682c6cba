#pragma once

// The chain's recorded reference data (golden/chain-reference.bin), compiled into the test program by
// the build so that no test depends on where it runs from.

#include <cstddef>

namespace tessaline::golden
{
extern const unsigned char referenceBytes[];
extern const std::size_t referenceSize;
} // namespace tessaline::golden
