#pragma once

// Programme shaped like what a station plays, made here from sines and noise (the tree holds no
// recordings): a music mix at any sample rate and a speech-like voice. Noise alone is steady and
// fills the whole spectrum; these have beats, pitch, stereo placement, syllables and pauses, which
// is what the chain's followers, gates and leveller see on air. Deterministic.

#include <cmath>
#include <cstdint>

#include "engine/EngineTestSignals.h"

namespace tessaline::test
{
/** A small arrangement at 120 beats per minute in bars of two seconds: a kick on every beat, a
    walking bass line whose root moves every bar, a three-note chord spread across the stereo image,
    a sung line with vibrato in the centre, hats on the off-beats left of centre and an uncorrelated
    room on each side. Every fourth bar is 20 dB down. About -15.5 LUFS as it comes. */
class MusicMix
{
public:
    explicit MusicMix (double sampleRateHz) : rate (sampleRateHz) {}

    void next (double& left, double& right)
    {
        const auto t = (double) n++ / rate;
        const auto beat = std::fmod (t, 0.5);
        const auto bar = (int) (t / 2.0);

        // A sine falling from 105 Hz to 45 Hz within a few tens of milliseconds, decaying fast.
        const auto kick = std::sin (2.0 * pi * (45.0 * beat + 2.0 * (1.0 - std::exp (-30.0 * beat))))
                          * std::exp (-9.0 * beat);

        // A plucked bass note on every beat, walking from the bar's root to its fifth, third and octave.
        static constexpr double roots[] { 55.0, 49.0, 65.41, 41.2 };
        static constexpr double walk[] { 1.0, 1.5, 1.26, 2.0 };
        const auto root = roots[bar % 4];
        bassPhase += root * walk[(int) (2.0 * t) % 4] / rate;
        const auto bass = (std::sin (2.0 * pi * bassPhase) + 0.5 * std::sin (4.0 * pi * bassPhase)
                           + 0.25 * std::sin (6.0 * pi * bassPhase))
                          * (0.4 + 0.6 * std::exp (-4.0 * beat));

        // The chord's notes: left, right and centre, swelling slowly.
        static constexpr double chordRatios[] { 4.0, 5.04, 5.99 };
        static constexpr double chordLeft[] { 0.9, 0.3, 0.6 };
        static constexpr double chordRight[] { 0.3, 0.9, 0.6 };
        const auto swell = 0.6 + 0.4 * std::sin (2.0 * pi * 0.25 * t);
        auto chordL = 0.0, chordR = 0.0;
        for (int v = 0; v < 3; ++v)
        {
            const auto note = swell * std::sin (2.0 * pi * root * chordRatios[v] * t);
            chordL += chordLeft[v] * note;
            chordR += chordRight[v] * note;
        }

        const auto pitch = 220.0 * (1.0 + 0.01 * std::sin (2.0 * pi * 5.5 * t)) * (bar % 2 == 1 ? 1.122 : 1.0);
        voicePhase += pitch / rate;
        auto voice = 0.0;
        for (const auto& [harmonic, weight] : { std::pair { 1, 0.5 }, { 2, 0.3 }, { 3, 0.2 }, { 7, 0.1 } })
            voice += weight * std::sin (2.0 * pi * harmonic * voicePhase);

        // White noise, its first difference for the hats; the room is quieter pink noise that rings
        // on after each beat.
        const auto white = whiteNoise();
        const auto hat = (white - lastWhite) * std::exp (-40.0 * std::fmod (t + 0.25, 0.5));
        lastWhite = white;
        const auto room = 0.03 * (0.5 + std::exp (-4.0 * beat));

        const auto level = bar % 4 == 3 ? 0.1 : 1.0;
        const auto centre = 0.35 * kick + 0.2 * bass + 0.12 * voice;
        left = level * (centre + 0.08 * chordL + 0.07 * hat + room * roomLeft.next());
        right = level * (centre + 0.08 * chordR + 0.03 * hat + room * roomRight.next());
    }

    Stereo take (int numSamples)
    {
        Stereo s (numSamples);
        for (int i = 0; i < numSamples; ++i)
            next (s.left[(size_t) i], s.right[(size_t) i]);
        return s;
    }

private:
    double whiteNoise()
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / 8388608.0 - 1.0;
    }

    double rate;
    std::int64_t n = 0;
    double bassPhase = 0.0, voicePhase = 0.0;
    std::uint32_t state = 0x5eed1234u;
    double lastWhite = 0.0;
    PinkNoise roomLeft { 101 }, roomRight { 202 };
};

/** Speech-like programme at 48 kHz: pink noise at rmsDb shaped into syllables, four a second, with
    a slow lilt, in phrases of 2.4 s separated by 0.6 s pauses; the same on both channels, as a
    voice in the centre. */
inline Stereo speechLikeVoice (int numSamples, double rmsDb)
{
    auto voice = pinkNoise (numSamples, rmsDb, true, 5);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        auto envelope = 0.0;
        if (std::fmod (t, 3.0) < 2.4)
        {
            const auto syllable = std::sin (pi * std::fmod (4.0 * t, 1.0));
            envelope = syllable * syllable * (0.6 + 0.4 * std::sin (2.0 * pi * 0.7 * t));
        }
        voice.left[(size_t) i] *= envelope;
        voice.right[(size_t) i] *= envelope;
    }
    return voice;
}
} // namespace tessaline::test
