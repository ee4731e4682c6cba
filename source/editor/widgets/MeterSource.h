#pragma once

// How a meter widget reads what it shows: a small callable written by the page or panel that
// owns the widget. The widget owns its source for its whole life and calls it only from its own
// timer on the message thread.

#include <functional>

namespace tessaline
{
/** A level in dB or a loudness in LUFS. */
using MeterSource = std::function<float()>;

/** A gate state: 0 = not active, any other value = active. */
using GateSource = std::function<int()>;
} // namespace tessaline
