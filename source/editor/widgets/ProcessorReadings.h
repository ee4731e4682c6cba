#pragma once

// How widgets that take the processor read the engine's gate state: through the processor's
// own getter where it offers one, else through its engine.

namespace tessaline
{
template <typename Processor>
auto readGateState (Processor& processor, int index) -> decltype (processor.getGateState (index))
{
    return processor.getGateState (index);
}

template <typename Processor>
auto readGateState (Processor& processor, int index) -> decltype (processor.engine.getGateState (index))
{
    return processor.engine.getGateState (index);
}
} // namespace tessaline
