#pragma once

// A cascade of the chain's direct-form sections for a stereo pair whose sections are far from the
// edges of the band (no pole close to z = 1), arranged for a short path through the cascade: each
// section's terms that depend only on its states (-a1 w1 - a2 w2 and b1 w1 + w2) are formed for all
// sections first, two sections to a quad, so the input only meets one multiply and two additions per
// section on its way through. The same transfer as LaneDirectFormCascade, rounded in another order.
// Sections whose states grow far beyond their output (a sub-sonic high-pass) keep the plain order,
// where the reordering would show.

#include <array>
#include <cstddef>

#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/blocks/filters/LaneSections.h"

namespace tessaline
{
template <std::size_t NumSections>
class LaneDirectFormChain
{
public:
    static constexpr std::size_t numQuads = (NumSections + 1) / 2;

    /** Two sections to a quad (the first in the first pair of lanes); an odd cascade's last quad
        runs a spare section that passes its input. a1 is kept negated. */
    struct Coefficients
    {
        std::array<LaneQuad, numQuads> g, minusA1, a2, b1;

        static Coefficients of (const std::array<DirectFormCoefficients, NumSections>& c) noexcept { return LaneDirectFormChain::of (c); }
    };

    static Coefficients of (const std::array<DirectFormCoefficients, NumSections>& c) noexcept
    {
        Coefficients lanes;
        for (std::size_t q = 0; q < numQuads; ++q)
        {
            const auto& first = c[2 * q];
            const auto second = 2 * q + 1 < NumSections ? c[2 * q + 1] : DirectFormCoefficients {};
            const auto quad = [] (double a, double b) { return LaneQuad::of (LanePair::both (a), LanePair::both (b)); };
            lanes.g[q] = quad (first.g, second.g);
            lanes.minusA1[q] = quad (-first.a1, -second.a1);
            lanes.a2[q] = quad (first.a2, second.a2);
            lanes.b1[q] = quad (first.b1, second.b1);
        }
        return lanes;
    }

    LanePair process (LanePair x, const Coefficients& c) noexcept
    {
        std::array<LaneQuad, numQuads> feedback, feedforward, w;
        for (std::size_t q = 0; q < numQuads; ++q)
        {
            feedback[q] = c.minusA1[q] * w1[q] - c.a2[q] * w2[q];
            feedforward[q] = c.b1[q] * w1[q] + w2[q];
        }

        for (std::size_t q = 0; q < numQuads; ++q)
        {
            const auto first = c.g[q].first() * x + feedback[q].first();
            x = first + feedforward[q].first();
            if (2 * q + 1 < NumSections)
            {
                const auto second = c.g[q].second() * x + feedback[q].second();
                x = second + feedforward[q].second();
                w[q] = LaneQuad::of (first, second);
            }
            else
            {
                w[q] = LaneQuad::of (first, LanePair::both (0.0));
            }
        }

        for (std::size_t q = 0; q < numQuads; ++q)
        {
            w2[q] = w1[q];
            w1[q] = w[q];
        }
        return x;
    }

    void clearIfNotFinite() noexcept
    {
        for (std::size_t q = 0; q < numQuads; ++q)
            clearNonFiniteLanes<LaneQuad> (w1[q], w2[q]);
    }

private:
    std::array<LaneQuad, numQuads> w1 = zeros(), w2 = zeros();

    static std::array<LaneQuad, numQuads> zeros() noexcept
    {
        std::array<LaneQuad, numQuads> z;
        for (auto& q : z)
            q = LaneQuad::both (0.0);
        return z;
    }
};
} // namespace tessaline
