#pragma once

// The processor's hold on the engine wrapper, by name only. The processor's header is included by
// every editor file, and the wrapper's own header brings in the model with every stage's
// per-sample code: through this handle a change in one stage recompiles the files that run or
// read the engine, not the editor. Those files include core/TessalineProcessor.h.

#include <memory>

namespace tessaline
{
class TessalineProcessor;

/** Deletes the wrapper where its type is complete. */
struct EngineDeleter
{
    void operator() (TessalineProcessor* engine) const noexcept;
};

using EngineHandle = std::unique_ptr<TessalineProcessor, EngineDeleter>;

/** A new wrapper with its model initialised, as TessalineProcessor's constructor leaves it. */
EngineHandle makeEngine();
} // namespace tessaline
