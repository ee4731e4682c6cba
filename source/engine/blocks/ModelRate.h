#pragma once

namespace tessaline
{
/** The fixed rate the whole chain is designed for. The host's rate is never read: at another rate every
    frequency and time of the chain scales with it. */
constexpr double modelRate = 48000.0;
} // namespace tessaline
