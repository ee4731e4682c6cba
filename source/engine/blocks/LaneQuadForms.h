#pragma once

// For a stage whose run is a template over the quad form: where the processor has AVX it runs with
// LaneQuad compiled for AVX (four lanes per operation), elsewhere with SplitLaneQuad (two lane pairs,
// which compare and select without coming apart in baseline code). Both give the same results.

#include "engine/blocks/InstructionSet.h"
#include "engine/blocks/LaneQuad.h"

namespace tessaline
{
namespace detail
{
    /** The run in lane pairs, with everything it calls inlined into it, and itself not inlined into
        the caller, whose AVX path would otherwise pay for its stack frame. */
    template <typename Stage, typename... Arguments>
#if defined(__GNUC__)
    __attribute__ ((flatten, noinline))
#endif
    void runInLanePairs (Stage& stage, Arguments&... arguments) noexcept
    {
        stage.template run<SplitLaneQuad> (arguments...);
    }

#if TESSALINE_AVX_FORMS
    template <typename Stage, typename... Arguments>
    TESSALINE_AVX_FORM void runInQuads (Stage& stage, Arguments&... arguments) noexcept
    {
        stage.template run<LaneQuad> (arguments...);
    }
#endif
} // namespace detail

/** A stage's step: its run in the best quad form the processor has. The run is an inline member
    template defined in the file that calls this, so that both forms compile from it. */
template <typename Stage, typename... Arguments>
void runInBestQuadForm (Stage& stage, Arguments&... arguments) noexcept
{
#if TESSALINE_AVX_FORMS
    if (avxFormsEnabled())
        return detail::runInQuads (stage, arguments...);
#endif
    detail::runInLanePairs (stage, arguments...);
}
} // namespace tessaline
