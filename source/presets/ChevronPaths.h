#pragma once

// The three chevrons of the preset bar's buttons, kept in the framework's serialised path form
// (the bytes juce::Path::loadPathFromStream reads), one 68-byte block each.

#include <cstddef>

namespace tessaline::chevrons
{
constexpr std::size_t blockSize = 68;

/** The stored block for a direction (0 left, 1 right, 2 down), or nullptr for any other. */
const unsigned char* blockFor (int direction) noexcept;
} // namespace tessaline::chevrons
