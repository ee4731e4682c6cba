#pragma once

#include <atomic>
#include <cstddef>

#include "engine/EngineInputTable.h"

namespace tessaline
{
/** One engine input: a double written whole by one thread and read whole by another.
    Relaxed ordering is enough: no field depends on another, and a block may mix values
    from before and after a state restore. */
class TunableValue
{
public:
    constexpr TunableValue (double initial) noexcept : value (initial) {}
    TunableValue (const TunableValue&) = delete;
    TunableValue& operator= (const TunableValue&) = delete;

    double load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (double v) noexcept { value.store (v, std::memory_order_relaxed); }

private:
    std::atomic<double> value;
};

/** The engine's 21 inputs in engine units (linear gains, fractions, switches as 0 or 1), one field
    per row of the engine input table, each starting at the row's initial value. The processor
    writes them (parameter push, state restore); the model copies all of them at the start of every
    step. One record per processor instance. */
struct TunableParameters
{
#define TESSALINE_TUNABLE_FIELD(index, field, initial, feed, conversion, push, restored) TunableValue field { initial };
    TESSALINE_ENGINE_INPUTS (TESSALINE_TUNABLE_FIELD)
#undef TESSALINE_TUNABLE_FIELD

    /** The field of table row `index`; nullptr outside the table. */
    TunableValue* at (std::size_t index) noexcept
    {
        switch (index)
        {
#define TESSALINE_TUNABLE_CASE(index, field, initial, feed, conversion, push, restored) \
    case index:                                                                        \
        return &field;
            TESSALINE_ENGINE_INPUTS (TESSALINE_TUNABLE_CASE)
#undef TESSALINE_TUNABLE_CASE
            default:
                return nullptr;
        }
    }
};
} // namespace tessaline
