#pragma once

#include <atomic>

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

/** The engine's 21 inputs in engine units (linear gains, fractions, switches as 0 or 1).
    The processor writes them (parameter push, state restore); the model copies all of
    them at the start of every step. One record per processor instance. */
struct TunableParameters
{
    TunableValue gateToZero { 1.0 };
    TunableValue driveGain { 15.0 };
    TunableValue density { 0.23 };
    TunableValue detail { 0.81 };
    TunableValue lowsGain { 1.0 };
    TunableValue highsGain { 1.0 };
    TunableValue freezeGateThresholdGain { 0.00891 };
    TunableValue masterOutGain { 1.0 };
    TunableValue lufsTargetGain { 0.316228 };
    TunableValue truePeakGain { 0.891251 };
    TunableValue tessalineBass { 0.0 };
    TunableValue lufsDriveGain { 0.8 };
    TunableValue aesLoudnessMode { 0.0 };
    TunableValue sixtySecondWindow { 1.0 };
    TunableValue codec { 0.0 };
    TunableValue monoBass { 1.0 };
    TunableValue brillianceGain { 1.0 };
    TunableValue reservedInput { 1.0 }; // no parameter feeds it; stays 1.0
    TunableValue presenceGain { 1.0 };
    TunableValue ituCompliance { 1.0 };
    TunableValue bassTightness { 0.85 };
};
} // namespace tessaline
