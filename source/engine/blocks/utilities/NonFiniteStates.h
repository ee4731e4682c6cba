#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace tessaline
{
/** The chain's fixed filter sections keep their states across every initialise, so a value that is
    not finite, once it got into one, would stay there for good. An initialise therefore clears each
    section whose state is not finite and leaves every finite one running on. A section is anything
    with clearIfNotFinite(); a plain state word and arrays of either are taken element by element. */
template <typename Section>
void clearIfNotFinite (Section& section) noexcept
{
    section.clearIfNotFinite();
}

inline void clearIfNotFinite (double& stateWord) noexcept
{
    if (! std::isfinite (stateWord))
        stateWord = 0.0;
}

template <typename Section, std::size_t N>
void clearIfNotFinite (std::array<Section, N>& sections) noexcept
{
    for (auto& section : sections)
        clearIfNotFinite (section);
}

template <typename... Sections>
void clearNonFiniteStates (Sections&... sections) noexcept
{
    (clearIfNotFinite (sections), ...);
}
} // namespace tessaline
