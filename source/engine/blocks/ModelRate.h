#pragma once

namespace tessaline
{
/** The fixed rate the whole chain is designed for. The host's rate is never read: at another rate every
    frequency and time of the chain scales with it. */
constexpr double modelRate = 48000.0;

/** The clock's seconds per sample where a stage reads the sample counter as time by a factor: 1 / modelRate
    to the 15 digits the pulse's timing is given in. Which side of a whole period a sample falls on turns
    on the last digit, so the factor is kept as given rather than worked out from the rate. */
constexpr double secondsPerSample = 2.08333333333333e-05;
static_assert (secondsPerSample * modelRate > 1.0 - 1e-14 && secondsPerSample * modelRate < 1.0 + 1e-14);
} // namespace tessaline
