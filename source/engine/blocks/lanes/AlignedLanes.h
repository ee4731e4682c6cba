#pragma once

namespace tessaline
{
/** The alignment of an array of four lanes that loadAligned and storeAligned read and write. */
inline constexpr int laneQuadAlignment = 32;

/** Four lanes read from an array aligned to laneQuadAlignment. Told nothing of the alignment, the
    compiler reads a four-lane vector in two halves and joins them (three instructions, not one). */
template <typename Quad>
inline Quad loadAligned (const double* p) noexcept
{
#if defined(__GNUC__)
    p = static_cast<const double*> (__builtin_assume_aligned (p, laneQuadAlignment));
#endif
    return Quad::load (p);
}

/** Four lanes written to an array aligned to laneQuadAlignment, in one piece (see loadAligned). */
template <typename Quad>
inline void storeAligned (const Quad& x, double* p) noexcept
{
#if defined(__GNUC__)
    p = static_cast<double*> (__builtin_assume_aligned (p, laneQuadAlignment));
#endif
    x.store (p);
}
} // namespace tessaline
