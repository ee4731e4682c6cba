#pragma once

namespace tessaline
{
/** The fixed rate the whole chain is designed for. The host's rate is never read: at another rate every
    frequency and time of the chain scales with it. */
constexpr double modelRate = 48000.0;

// How the chain's per-sample numbers read in time, at this rate, in every comment that gives one:
// - a rate a that moves a value by a times its distance to its target each sample (a follower's
//   attack or release, a decay) is given as its time constant tau = -1 / (modelRate ln (1 - a)), the
//   time it takes to come within 1/e (37 %) of a steady target; for the small rates that most are,
//   that is 1 / (modelRate a) to the digits given (0.0005 a sample: about 42 ms);
// - a one-pole section is named for its corner frequency (smoother2Hz, highPass50Hz);
// - a step of a fixed size each sample, or a glide over a number of samples, is given as the time
//   it takes (960 samples: 20 ms).

/** The clock's seconds per sample where a stage reads the sample counter as time by a factor: 1 / modelRate
    to the 15 digits the pulse's timing is given in. Which side of a whole period a sample falls on turns
    on the last digit, so the factor is kept as given rather than worked out from the rate. */
constexpr double secondsPerSample = 2.08333333333333e-05;
static_assert (secondsPerSample * modelRate > 1.0 - 1e-14 && secondsPerSample * modelRate < 1.0 + 1e-14);
} // namespace tessaline
