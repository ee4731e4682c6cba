#pragma once

#include <cstddef>

#include "engine/TunableParameters.h"

namespace tessaline
{
/** The model's own copy of the 21 engine inputs, taken once at the start of every step so that every
    stage of one sample sees the same values. The chain reads only this copy, never the shared record.
    The defaults are the record's initial values, which lets a stage run on its own in a test. */
struct EngineInputs
{
#define TESSALINE_INPUT_COPY(index, field, initial, feed, conversion, push, restored) double field = initial;
    TESSALINE_ENGINE_INPUTS (TESSALINE_INPUT_COPY)
#undef TESSALINE_INPUT_COPY

    /** Copies every field of the record, in record order, each times 1.0. */
    void copyFrom (const TunableParameters& record) noexcept
    {
        constexpr double unity = 1.0;
#define TESSALINE_INPUT_LOAD(index, field, initial, feed, conversion, push, restored) field = record.field.load() * unity;
        TESSALINE_ENGINE_INPUTS (TESSALINE_INPUT_LOAD)
#undef TESSALINE_INPUT_LOAD
    }

    /** The copy of table row `index`; 0.0 outside the table. */
    double value (std::size_t index) const noexcept
    {
        switch (index)
        {
#define TESSALINE_INPUT_CASE(index, field, initial, feed, conversion, push, restored) \
    case index:                                                                      \
        return field;
            TESSALINE_ENGINE_INPUTS (TESSALINE_INPUT_CASE)
#undef TESSALINE_INPUT_CASE
            default:
                return 0.0;
        }
    }
};
} // namespace tessaline
