#pragma once

#include "engine/blocks/utilities/ModelRate.h"
#include "engine/blocks/filters/CrossoverCascade.h"
#include "engine/blocks/filters/CrossoverSections.h"

#include <array>
#include <cstdint>

namespace tessaline
{
/** The sections and filter states of a crossover object with one to four crossover points
    (crossover 1 is the lowest). A redesign replaces the coefficients only, so the filters run on
    through a frequency or order change; the states are cleared only when the holder is set up. */
template <int NumCrossovers>
struct CrossoverDesign
{
    static_assert (NumCrossovers >= 1 && NumCrossovers <= 4, "one to four crossover points");

    static constexpr int numCascades = NumCrossovers == 1 ? 2
                                     : NumCrossovers == 2 ? 6
                                     : NumCrossovers == 3 ? 10
                                                          : 16;

    using Values = std::array<double, (size_t) NumCrossovers>;

    static constexpr Values defaultFrequencies() noexcept
    {
        constexpr std::array<double, 4> lowestFirst { 100.0, 300.0, 400.0, 500.0 };
        Values values {};
        for (size_t i = 0; i < (size_t) NumCrossovers; ++i)
            values[i] = lowestFirst[4 - (size_t) NumCrossovers + i];
        return values;
    }

    static constexpr Values defaultOrders() noexcept
    {
        Values values {};
        for (auto& v : values)
            v = 2.0;
        return values;
    }

    std::int32_t isInitialized = 0; // 0 constructed, 1 set up, 2 released
    bool isSetUp = false;
    bool designChanged = false;
    Values frequencies = defaultFrequencies();
    Values orders = defaultOrders();
    double sampleRate = modelRate;
    std::array<CrossoverSections, (size_t) NumCrossovers> sections {};
    std::array<StereoCascadeState, (size_t) numCascades> states {};

    /** The low and high cascades of every point as the split runs them, kept in step with sections
        by every (re)design. */
    struct PreparedPoint
    {
        PreparedCascade low {};
        PreparedCascade high {};
    };
    std::array<PreparedPoint, (size_t) NumCrossovers> prepared {};

    /** Takes new values; they are designed at the next update, with the states running on. */
    void configure (const Values& newFrequencies, const Values& newOrders, double newSampleRate) noexcept
    {
        frequencies = newFrequencies;
        orders = newOrders;
        sampleRate = newSampleRate;

        if (isSetUp)
            designChanged = true;
    }

    /** Takes the values, clears all states and designs every point. */
    void setUp (const Values& newFrequencies, const Values& newOrders, double newSampleRate) noexcept
    {
        frequencies = newFrequencies;
        orders = newOrders;
        sampleRate = newSampleRate;
        initialise();
    }

    /** Run at the start of every sample: designs from scratch on first use (or after release),
        otherwise redesigns when values changed. */
    void update() noexcept
    {
        if (isInitialized != 1)
            initialise();
        else if (designChanged)
        {
            designChanged = false;
            redesign();
        }
    }

    /** Designs every point from the stored values; the filter states carry on. */
    void redesign() noexcept
    {
        for (size_t k = 0; k < (size_t) NumCrossovers; ++k)
        {
            designCrossoverSections (frequencies[k], orders[k], sampleRate, sections[k]);
            prepared[k] = { prepareCascade (sections[k].lowNumerators, sections[k].lowDenominators),
                            prepareCascade (sections[k].highNumerators, sections[k].highDenominators) };
        }
    }

    void release() noexcept { isInitialized = 2; }

private:
    void initialise() noexcept
    {
        isInitialized = 1;
        isSetUp = true;
        designChanged = false;

        for (auto& s : sections)
            s = CrossoverSections {};

        for (auto& st : states)
            st = StereoCascadeState {};

        redesign();
    }
};
} // namespace tessaline
