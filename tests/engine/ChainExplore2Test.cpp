/*
 * Measures how far a single-sample impulse travels through the engine's processing chain by
 * stepping two engines side by side, one fed only silence and one given an impulse of amplitude
 * amp on both channels at sample n0. After each step, every probe reads the left channel of one
 * intermediate signal from each engine's model, and the two histories are kept per probe. For each
 * probe, the difference between the runs is treated as that stage's impulse response. The test
 * prints its first non-zero sample, its first sample above a thousandth of its peak, and its peak
 * position, all relative to n0, plus the peak divided by amp; it asserts nothing.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <map>
#include "engine/EngineTestSignals.h"

namespace tessaline::test
{
TEST (Explore2, StageOnsets)
{
    using Get = std::function<double (const ProcessingModel&)>;
    // The probes are listed in the order the table is printed; indexed names map to zero-based
    // arrays, so q2 reads q[1] and split1 and split3 read secondSplit[0] and secondSplit[2].
    std::vector<std::pair<const char*, Get>> probes {
        { "conditionedInput", [] (const ProcessingModel& m) { return m.signals.conditionedInput.left; } },
        { "l2r2", [] (const ProcessingModel& m) { return m.signals.l2r2.left; } },
        { "codecOut", [] (const ProcessingModel& m) { return m.signals.codecOut.left; } },
        { "detailSum", [] (const ProcessingModel& m) { return m.signals.detailSum.left; } },
        { "q2", [] (const ProcessingModel& m) { return m.signals.q[1].left; } },
        { "drivenQ1", [] (const ProcessingModel& m) { return m.signals.drivenQ1.left; } },
        { "p", [] (const ProcessingModel& m) { return m.signals.p.left; } },
        { "bandLimited", [] (const ProcessingModel& m) { return m.signals.bandLimited.left; } },
        { "split1", [] (const ProcessingModel& m) { return m.signals.secondSplit[0].left; } },
        { "split3", [] (const ProcessingModel& m) { return m.signals.secondSplit[2].left; } },
        { "enhanceReturn", [] (const ProcessingModel& m) { return m.signals.enhanceReturn.left; } },
        { "recombined", [] (const ProcessingModel& m) { return m.signals.recombinedPair.left; } },
        { "levellerInput", [] (const ProcessingModel& m) { return m.signals.levellerInput.left; } },
        { "levelledPair", [] (const ProcessingModel& m) { return m.signals.levelledPair.left; } },
        { "bassStageOut", [] (const ProcessingModel& m) { return m.signals.bassStageOut.left; } },
        { "limiterInput", [] (const ProcessingModel& m) { return m.signals.limiterInput.left; } },
        { "output", [] (const ProcessingModel& m) { return m.signals.output.left; } },
    };
    const double amp = 1e-5;
    const int n0 = seconds (1.5);
    // The history is 1.6 s long while the impulse sits at 1.5 s, so about 0.1 s of each response
    // is recorded.
    const int len = seconds (1.6);
    Engine a, b;
    std::vector<std::vector<double>> ha (probes.size(), std::vector<double> ((size_t) len)), hb = ha;
    for (int i = 0; i < len; ++i)
    {
        a.step (0, 0);
        // Apart from this one sample, both engines get identical zero input, so hb minus ha gives
        // the response to the impulse alone.
        b.step (i == n0 ? amp : 0.0, i == n0 ? amp : 0.0);
        for (size_t k = 0; k < probes.size(); ++k) { ha[k][(size_t) i] = probes[k].second (*a.model); hb[k][(size_t) i] = probes[k].second (*b.model); }
    }
    for (size_t k = 0; k < probes.size(); ++k)
    {
        // A value of -1 is kept when no sample qualifies and is then printed as -1 minus n0.
        double peak = 0; int peakAt = -1, first = -1, firstSig = -1;
        for (int i = 0; i < len; ++i)
        {
            const auto d = std::abs (hb[k][(size_t) i] - ha[k][(size_t) i]);
            if (d > peak) { peak = d; peakAt = i; }
        }
        for (int i = 0; i < len; ++i)
        {
            const auto d = std::abs (hb[k][(size_t) i] - ha[k][(size_t) i]);
            if (d != 0 && first < 0) first = i;
            // The threshold scales with the probe's own peak: for a peak of 2e-6 it is 2e-9, which
            // skips tiny leading values.
            if (d > 1e-3 * peak && firstSig < 0) firstSig = i;
        }
        // The peak is divided by amp to give the stage's gain relative to the input impulse.
        std::printf ("%-18s first %5d  first>1e-3pk %5d  peak %5d (%g)\n", probes[k].first, first - n0, firstSig - n0, peakAt - n0, peak / amp);
    }
}
}
