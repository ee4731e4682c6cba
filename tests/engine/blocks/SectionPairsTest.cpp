#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/blocks/SectionPairs.h"

namespace tessaline
{
namespace
{
    bool sameBits (double a, double b)
    {
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    /** Two different reproducible signals with steps, silence and a loud stretch, one per lane. */
    struct TwoSignals
    {
        std::uint32_t state = 0x1234567u;
        int n = 0;

        double uniform()
        {
            state = state * 1664525u + 1013904223u;
            return (double) (state >> 8) / 8388608.0 - 1.0;
        }

        LanePair next()
        {
            ++n;
            const auto gain = n % 700 < 100 ? 0.0 : (n % 700 < 400 ? 0.3 : 4.0);
            const auto left = gain * uniform();
            const auto right = n % 300 < 150 ? left : gain * uniform() + 0.25; // equal lanes for a while
            return LanePair::of (left, right);
        }
    };

    constexpr int samples = 5000;

    // The elliptic sections and one-poles the stages use, among them a section with a numerator zero
    // pair (b1 other than +-2), a high-pass and a low-pass.
    constexpr DirectFormCoefficients ellipticSection { 0.6175333741485428, -1.1679009035253878, 0.7919617007516061, -0.4570873155286799 };
    constexpr auto highPassSection = DirectFormCoefficients::highPass (0.998746566040561, -1.99748778418014, 0.997498479982108);
    constexpr auto lowPassSection = DirectFormCoefficients::lowPass (0.08462538225744402, -1.0255429036851946, 0.3640444327149709);
    constexpr OnePoleCoefficients smoother8Hz { 0.00052332481119207546, 0.9989533503776158 };
    constexpr OnePoleCoefficients highPass10kHz { 0.5658262487936979, 0.13165249758739586 };

    /** Runs the two signals through a pair form and, lane by lane, through its scalar form: every
        output alike to the last bit. */
    template <typename PairStep, typename Lane0Step, typename Lane1Step>
    void expectLanesMatch (PairStep pairStep, Lane0Step lane0Step, Lane1Step lane1Step, int length = samples)
    {
        TwoSignals in;
        for (int n = 0; n < length; ++n)
        {
            const auto x = in.next();
            const auto y = pairStep (x);
            ASSERT_TRUE (sameBits (y.lane0(), lane0Step (x.lane0()))) << n;
            ASSERT_TRUE (sameBits (y.lane1(), lane1Step (x.lane1()))) << n;
        }
    }

    TEST (SectionPairs, EachLaneOfADirectFormPairIsItsScalarSectionBitForBit)
    {
        for (const auto& c : { ellipticSection, highPassSection, lowPassSection })
        {
            DirectFormSectionPair pair (c);
            DirectFormSection left, right;
            expectLanesMatch ([&] (LanePair x) { return pair.process (x); }, [&] (double x) { return left.process (x, c); },
                              [&] (double x) { return right.process (x, c); });

            pair.reset();
            left.reset();
            EXPECT_TRUE (sameBits (pair.process (LanePair::both (0.5)).lane0(), left.process (0.5, c)));
        }
    }

    TEST (SectionPairs, ACascadePairRunsItsSectionsInOrder)
    {
        const DirectFormCascade<3>::Coefficients c { ellipticSection, highPassSection, lowPassSection };
        DirectFormCascadePair<3> pair (c);
        DirectFormCascade<3> left, right;
        expectLanesMatch ([&] (LanePair x) { return pair.process (x); }, [&] (double x) { return left.process (x, c); },
                          [&] (double x) { return right.process (x, c); });
    }

    TEST (SectionPairs, OnePolePairsMatchTheirScalarSectionsWithSharedOrOwnCoefficients)
    {
        OnePoleSectionPair lowPasses (smoother8Hz, highPass10kHz), highPasses (highPass10kHz);
        OnePoleSection low0, low1, high0, high1;
        expectLanesMatch ([&] (LanePair x) { return lowPasses.lowPass (x); }, [&] (double x) { return low0.lowPass (x, smoother8Hz); },
                          [&] (double x) { return low1.lowPass (x, highPass10kHz); });
        expectLanesMatch ([&] (LanePair x) { return highPasses.highPass (x); }, [&] (double x) { return high0.highPass (x, highPass10kHz); },
                          [&] (double x) { return high1.highPass (x, highPass10kHz); });
        EXPECT_TRUE (sameBits (lowPasses.state().lane1(), low1.state()));
    }

    TEST (SectionPairs, ANonFiniteLaneIsClearedAsItsScalarSectionWouldBeAndTheOtherRunsOn)
    {
        // Lane 0 poisoned, lane 1 finite: after the clear, lane 0 runs as a fresh section and lane 1
        // exactly as before.
        const auto nan = std::numeric_limits<double>::quiet_NaN();
        const DirectFormCascade<2>::Coefficients c { ellipticSection, highPassSection };
        DirectFormCascadePair<2> cascade (c);
        OnePoleSectionPair onePole (smoother8Hz);
        DirectFormCascade<2> finiteCascade, freshCascade;
        OnePoleSection finiteOnePole, freshOnePole;

        TwoSignals in;
        for (int n = 0; n < 500; ++n)
        {
            const auto x = in.next();
            cascade.process (x);
            onePole.lowPass (x);
            finiteCascade.process (x.lane1(), c);
            finiteOnePole.lowPass (x.lane1(), smoother8Hz);
        }
        cascade.process (LanePair::of (nan, 0.5));
        onePole.lowPass (LanePair::of (nan, 0.5));
        finiteCascade.process (0.5, c);
        finiteOnePole.lowPass (0.5, smoother8Hz);

        cascade.clearIfNotFinite();
        onePole.clearIfNotFinite();
        expectLanesMatch ([&] (LanePair x) { return cascade.process (x); }, [&] (double x) { return freshCascade.process (x, c); },
                          [&] (double x) { return finiteCascade.process (x, c); }, 200);
        expectLanesMatch ([&] (LanePair x) { return onePole.lowPass (x); }, [&] (double x) { return freshOnePole.lowPass (x, smoother8Hz); },
                          [&] (double x) { return finiteOnePole.lowPass (x, smoother8Hz); }, 200);
    }

    TEST (SectionPairs, TheGatedFollowerPairRisesHoldsAndFallsAsTheScalarFollower)
    {
        // Inputs that rise past, stay within and fall below the follower's margin in either lane,
        // with a different rate per lane.
        LanePair pair = LanePair::both (0.0);
        double left = 0.0, right = 0.0;
        TwoSignals in;
        for (int n = 0; n < samples; ++n)
        {
            const auto x = abs (in.next());
            pair = gatedFollowerPair (pair, x, LanePair::of (0.01, 0.3));
            left = gatedFollower (left, x.lane0(), 0.01);
            right = gatedFollower (right, x.lane1(), 0.3);
            ASSERT_TRUE (sameBits (pair.lane0(), left)) << n;
            ASSERT_TRUE (sameBits (pair.lane1(), right)) << n;
        }

        // An input just above and just below the rise: only the first moves the follower up.
        const auto y = gatedFollowerPair (LanePair::both (0.5), LanePair::of (0.5 + 2.0 * gatedFollowerRise, 0.5 + 0.5 * gatedFollowerRise),
                                          LanePair::both (0.5));
        EXPECT_GT (y.lane0(), 0.5);
        EXPECT_LT (y.lane1(), 0.5);
    }
} // namespace
} // namespace tessaline
