/*
 * Holds exploratory engine runs that print measurements rather than assert anything. Speed times
 * one run over 10 s of pink noise and reports the output level over its last 5 s. Impulse compares
 * a silent run with a run holding one impulse for each codec setting and amplitude. It reports
 * when the difference first appears, when its sharp changes start, where it peaks, and whether the
 * impulse run's left and right outputs match exactly.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include "engine/EngineTestSignals.h"

namespace tessaline::test
{
TEST (Explore, Speed)
{
    auto in = pinkNoise (seconds (10), -20.0);
    std::printf ("pink rms %.2f dB\n", rmsDb (in.left, 0, in.size()));
    Engine e;
    auto t0 = std::chrono::steady_clock::now();
    auto out = e.run (in);
    auto t1 = std::chrono::steady_clock::now();
    std::printf ("10 s in %.3f s; out rms %.2f\n", std::chrono::duration<double> (t1 - t0).count(), rmsDb (out.left, seconds (5), seconds (10)));
}

TEST (Explore, Impulse)
{
    // Each pair of engines gets the same codec value, so the only difference between their runs is
    // the impulse.
    for (double codec : { 0.0, 1.0 })
    for (double amp : { 1e-3, 1e-5, 1e-7 })
    {
        const int n0 = seconds (1.5);
        Stereo silence (seconds (1.7));
        auto imp = silence;
        imp.left[(size_t) n0] = imp.right[(size_t) n0] = amp;
        Engine a, b;
        a.parameters.codec.store (codec);
        b.parameters.codec.store (codec);
        auto oa = a.run (silence);
        auto ob = b.run (imp);
        int first = -1, firstHf = -1;
        double maxd2 = 0;
        std::vector<double> h (oa.size());
        for (int i = 0; i < oa.size(); ++i) h[(size_t) i] = ob.left[(size_t) i] - oa.left[(size_t) i];
        for (int i = 0; i < oa.size(); ++i) if (h[(size_t) i] != 0.0 && first < 0) first = i;
        // The second difference h[i] - 2h[i-1] + h[i-2] is large where the response bends sharply;
        // starting at i = 2 keeps both earlier indices in range.
        for (int i = 2; i < oa.size(); ++i) maxd2 = std::max (maxd2, std::abs (h[(size_t) i] - 2 * h[(size_t) i - 1] + h[(size_t) i - 2]));
        // The first bend above 1% of the largest one is reported as the onset of high-frequency
        // content.
        for (int i = 2; i < oa.size(); ++i) if (std::abs (h[(size_t) i] - 2 * h[(size_t) i - 1] + h[(size_t) i - 2]) > 0.01 * maxd2) { firstHf = i; break; }
        double peak = 0; int peakAt = 0;
        for (int i = 0; i < oa.size(); ++i) if (std::abs (h[(size_t) i]) > peak) { peak = std::abs (h[(size_t) i]); peakAt = i; }
        std::printf ("codec %g amp %g: first %d hf %d peak %g at %d; right eq %d\n", codec, amp, first - n0, firstHf - n0, peak / amp, peakAt - n0,
            (int) (ob.left == ob.right));
        // Prints eight samples from three before the first non-zero difference to four after it.
        for (int k = first - 3; k < first + 5; ++k) std::printf ("  h[%d]=%g\n", k - n0, h[(size_t) k]);
    }
}
}
