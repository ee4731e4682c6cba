#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <string_view>

#include "engine/blocks/SectionResponse.h"
#include "engine/blocks/filters/SharedFilters.h"

namespace tessaline
{
namespace
{
    using namespace test;

    // Every shared filter is at half power at the corner its name gives and passes its band at unity:
    // a slip in one digit of a coefficient moves one or the other, in every stage that runs it.
    TEST (SharedFilters, EachIsAtHalfPowerAtItsCornerAndUnityInItsPassband)
    {
        constexpr double nyquist = 24000.0;
        struct Case
        {
            const char* name;
            double corner;
            bool lowPass;
            std::function<std::complex<double> (double)> response;
        };
        const auto onePole = [] (const OnePoleCoefficients& c, bool lowPass)
        { return [&c, lowPass] (double f) { return onePoleResponse (c, f, lowPass); }; };
        const auto section = [] (const DirectFormCoefficients& c) { return [&c] (double f) { return response (c, f); }; };

        const Case cases[] = {
            { "0.2 Hz smoother", 0.2, true, onePole (smoother0_2Hz, true) },
            { "1 Hz smoother", 1.0, true, onePole (smoother1Hz, true) },
            { "2 Hz smoother", 2.0, true, onePole (smoother2Hz, true) },
            { "3 Hz smoother", 3.0, true, onePole (smoother3Hz, true) },
            { "4 Hz smoother", 4.0, true, onePole (smoother4Hz, true) },
            { "5 Hz smoother", 5.0, true, onePole (smoother5Hz, true) },
            { "8 Hz smoother", 8.0, true, onePole (smoother8Hz, true) },
            { "10 Hz smoother", 10.0, true, onePole (smoother10Hz, true) },
            { "20 Hz smoother", 20.0, true, onePole (smoother20Hz, true) },
            { "500 Hz smoother", 500.0, true, onePole (smoother500Hz, true) },
            { "50 Hz high-pass", 50.0, false, onePole (highPass50Hz, false) },
            { "100 Hz high-pass", 100.0, false, onePole (highPass100Hz, false) },
            { "10 kHz high-pass", 10000.0, false, onePole (highPass10kHz, false) },
            { "100 Hz Butterworth high-pass", 100.0, false, section (butterworthHighPass100Hz) },
            { "170 Hz Butterworth high-pass", 170.0, false, section (butterworthHighPass170Hz) },
            { "350 Hz Butterworth high-pass", 350.0, false, section (butterworthHighPass350Hz) },
            { "150 Hz Butterworth low-pass", 150.0, true, section (butterworthLowPass150Hz) },
        };
        for (const auto& c : cases)
        {
            EXPECT_NEAR (magnitudeDb (c.response (c.corner)), halfPowerDb, 1e-3) << c.name;
            EXPECT_NEAR (magnitudeDb (c.response (c.lowPass ? 0.0 : nyquist)), 0.0, 1e-9) << c.name;
        }

        // The second-order sections are Butterworth, maximally flat: an octave into the passband each is
        // down by 10 log10 (1 + 1/16) dB, to within the bilinear design's warping.
        for (const auto& c : cases)
        {
            if (std::string_view (c.name).find ("Butterworth") == std::string_view::npos)
                continue;
            EXPECT_NEAR (magnitudeDb (c.response (c.lowPass ? c.corner / 2.0 : c.corner * 2.0)), -0.2633, 1e-3) << c.name;
        }
    }
} // namespace
} // namespace tessaline
