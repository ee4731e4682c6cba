#pragma once

// A small deterministic arrangement at 120 beats per minute that stands in for music where real
// recordings cannot be shipped: a kick, a bass line, chords, a voice-like line with vibrato, hats,
// different placement in the two channels, and every fourth bar quiet. It has what real programme has
// and plain noise lacks: strong low-frequency transients, tonal content that moves, and level changes
// for the gates and followers.

#include <cmath>
#include <cstdint>

#include "engine/EngineTestSignals.h"

namespace tessaline::test
{
class SyntheticMusic
{
public:
    void next (double& left, double& right) noexcept
    {
        const auto t = (double) n / sampleRate;
        const auto beat = std::fmod (t, 0.5);
        const auto bar = (int) (t / 2.0);

        // Kick: a falling sine with a fast decay on every beat.
        const auto kickPhase = 2.0 * pi * (45.0 * beat + 60.0 * (1.0 - std::exp (-beat * 30.0)) / 30.0);
        const auto kick = std::sin (kickPhase) * std::exp (-beat * 9.0);

        // Bass line: a few harmonics on a root that moves every bar.
        static constexpr double roots[] { 55.0, 49.0, 65.41, 41.2 };
        const auto root = roots[bar % 4];
        bassPhase += root / sampleRate;
        auto bass = 0.0;
        for (int h = 1; h <= 6; ++h)
            bass += std::sin (2.0 * pi * h * bassPhase) / h;

        // Chords: three voices two octaves and more above the root, slowly swelling.
        auto chord = 0.0;
        for (const auto ratio : { 4.0, 5.04, 5.99 })
            chord += std::sin (2.0 * pi * root * ratio * t) * (0.6 + 0.4 * std::sin (2.0 * pi * 0.25 * t));

        // A voice-like line with vibrato and a few harmonics.
        const auto pitch = 220.0 * (1.0 + 0.01 * std::sin (2.0 * pi * 5.5 * t)) * (bar % 2 ? 1.122 : 1.0);
        voicePhase += pitch / sampleRate;
        const auto voice = 0.5 * std::sin (2.0 * pi * voicePhase) + 0.3 * std::sin (4.0 * pi * voicePhase)
                           + 0.2 * std::sin (6.0 * pi * voicePhase) + 0.1 * std::sin (14.0 * pi * voicePhase);

        // Hats: white noise, high-passed by a first difference, on the off-beats.
        state = state * 1664525u + 1013904223u;
        const auto white = (double) (state >> 8) / 8388608.0 - 1.0;
        const auto hatEnvelope = std::exp (-std::fmod (t + 0.25, 0.5) * 40.0);
        const auto hat = (white - lastWhite) * hatEnvelope;
        lastWhite = white;

        const auto level = bar % 4 == 3 ? 0.1 : 1.0;
        left = level * (0.35 * kick + 0.2 * bass + 0.08 * chord + 0.12 * voice + 0.05 * hat);
        right = level * (0.35 * kick + 0.2 * bass + 0.05 * chord + 0.15 * voice + 0.07 * hat);
        ++n;
    }

private:
    std::int64_t n = 0;
    double bassPhase = 0.0;
    double voicePhase = 0.0;
    std::uint32_t state = 0x5eed1234u;
    double lastWhite = 0.0;
};
} // namespace tessaline::test
