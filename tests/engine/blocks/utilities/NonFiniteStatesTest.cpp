// The fixed filter sections run on across every initialise; the initialise clears a section whose
// state is no longer finite and must leave every finite one exactly as it was.

#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/blocks/utilities/NonFiniteStates.h"
#include "engine/blocks/filters/OnePoleSection.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace tessaline
{
namespace
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    // Fixed coefficient sets, one per section kind, shared by every run so that only the section
    // states differ.
    constexpr OnePoleCoefficients smoother { 0.00019631099779788275, 0.9996073780044044 };
    constexpr DirectFormCoefficients highPass
        = DirectFormCoefficients::highPass (0.998746566040561, -1.99748778418014, 0.997498479982108);
    constexpr DirectFormCascade<2>::Coefficients cascade { highPass,
                                                            DirectFormCoefficients::lowPass (0.0146003379, -1.6329931618, 0.6913945135) };
    constexpr DirectFormBandPass::Coefficients bandPass { 0.0155, -1.9679, 0.9690 };

    // A finite, deterministic test signal built from two sinusoids.
    double input (int n) { return std::sin (0.013 * n) + 0.25 * std::cos (0.31 * n); }

    /** One mono section kind: how to run it on a sample. */
    template <typename Section, typename Run>
    void expectClearedOnlyWhenNotFinite (Run run)
    {
        // Each poison value gets freshly constructed sections, so no state carries over between
        // poisons.
        for (const auto poison : { nan, infinity, -infinity })
        {
            // Both sections see the same 500 samples, so their states stay equal until poisoned
            // alone is fed the non-finite sample.
            Section running, poisoned;
            for (int n = 0; n < 500; ++n)
            {
                run (running, input (n));
                run (poisoned, input (n));
            }
            // The test relies on one non-finite input sample making the section's state
            // non-finite.
            run (poisoned, poison);

            // Finite: nothing moves, to the last bit.
            auto untouched = running;
            // Clearing a copy of the finite section must change nothing: ASSERT_EQ on the next 100
            // outputs demands exactly equal values.
            clearNonFiniteStates (untouched);
            for (int n = 500; n < 600; ++n)
                ASSERT_EQ (run (untouched, input (n)), run (running, input (n))) << n;

            // Not finite: the section starts again from rest.
            clearNonFiniteStates (poisoned);
            // A default-constructed section is the state at rest; equal outputs over 100 samples
            // show that the clear reset the state to it.
            Section fresh;
            for (int n = 0; n < 100; ++n)
                ASSERT_EQ (run (poisoned, input (n)), run (fresh, input (n))) << n;
        }
    }

    TEST (NonFiniteStates, EachSectionKindIsClearedOnlyWhenItsStateIsNotFinite)
    {
        // Each lambda runs one sample and returns the section's output, which the template
        // compares.
        expectClearedOnlyWhenNotFinite<OnePoleSection> ([] (OnePoleSection& s, double x) { return s.lowPass (x, smoother); });
        expectClearedOnlyWhenNotFinite<DirectFormSection> ([] (DirectFormSection& s, double x) { return s.process (x, highPass); });
        expectClearedOnlyWhenNotFinite<DirectFormCascade<2>> ([] (DirectFormCascade<2>& s, double x) { return s.process (x, cascade); });
        expectClearedOnlyWhenNotFinite<DirectFormBandPass> ([] (DirectFormBandPass& s, double x) { return s.process (x, bandPass); });
    }

    TEST (NonFiniteStates, AStereoCascadeClearsOnlyTheChannelThatIsNotFinite)
    {
        // Both lanes use the same coefficient set, so the lanes differ only in their inputs and
        // states.
        const auto both = LaneDirectFormCascade<2>::of (cascade);
        LaneDirectFormCascade<2> clean, poisoned, fresh;

        const auto run = [&both] (LaneDirectFormCascade<2>& s, double left, double right)
        {
            const auto y = s.process (LanePair::of (left, right), both);
            return std::array<double, 2> { y.lane0(), y.lane1() };
        };

        for (int n = 0; n < 500; ++n)
        {
            run (clean, input (n), -input (n));
            run (poisoned, input (n), -input (n));
        }
        // Only the left lane gets NaN. Clean gets 0.0 on the left in the same step, so its
        // right-lane history stays identical to poisoned's.
        run (poisoned, nan, -input (500));
        run (clean, 0.0, -input (500));
        clearNonFiniteStates (poisoned);

        for (int n = 501; n < 600; ++n)
        {
            const auto afterClear = run (poisoned, input (n), -input (n));
            // After the clear, the left lane must behave like a cascade starting from rest at
            // sample 501; fresh's right lane is ignored.
            EXPECT_EQ (afterClear[0], run (fresh, input (n), 0.0)[0]) << n;
            // The right lane was finite and must continue exactly as the never-poisoned cascade
            // does.
            EXPECT_EQ (afterClear[1], run (clean, input (n), -input (n))[1]) << n;
        }
    }

    TEST (NonFiniteStates, PlainStateWordsAndArraysAreTakenOneByOne)
    {
        // NaN and infinity must become zero, while the subnormal 1e-310 and -0.0 are finite and
        // are kept, including the sign of the zero.
        std::array<std::array<double, 3>, 2> words { { { 0.5, nan, -2.0 }, { infinity, 1e-310, -0.0 } } };
        double single = -infinity;
        std::array<OnePoleSection, 2> sections {};
        sections[0].lowPass (1.0, smoother);
        // Feeding NaN makes the second section's state non-finite, while the first stays finite.
        sections[1].lowPass (nan, smoother);
        const auto keptSection = sections[0].state();

        // A single call takes nested arrays, a lone double and an array of sections, and checks
        // each state value by itself.
        clearNonFiniteStates (words, single, sections);

        EXPECT_EQ (words[0][0], 0.5);
        EXPECT_EQ (words[0][1], 0.0);
        EXPECT_EQ (words[0][2], -2.0);
        EXPECT_EQ (words[1][0], 0.0);
        EXPECT_EQ (words[1][1], 1e-310);
        EXPECT_TRUE (std::signbit (words[1][2]));
        EXPECT_EQ (single, 0.0);
        EXPECT_EQ (sections[0].state(), keptSection);
        EXPECT_EQ (sections[1].state(), 0.0);
    }
} // namespace
} // namespace tessaline
