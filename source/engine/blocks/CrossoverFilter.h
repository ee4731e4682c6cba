#pragma once

#include "engine/blocks/CrossoverDesign.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace tessaline
{
/** How a written value is compared with the stored one. */
enum class CrossoverCompare
{
    plain,      // any difference counts; NaN differs from everything, NaN included
    nanTolerant // as plain, but NaN written over a stored NaN is no change
};

/** Splits a stereo pair into NumCrossovers + 1 bands (lowest first) that add up to the input through
    an all-pass. The owner writes the crossover frequencies and orders (slots 1 to 4, in any order);
    a write that changes a value makes the next sample sort the frequencies ascending (the orders
    follow them), limit them, and redesign before it splits, while every filter state runs on.

    Frequencies that are not finite or negative are ignored, so a bad value cannot turn the
    never-reset filter states into NaN; the last valid design stays. A frequency of 0 is designed at
    1 Hz, one at or above half the rate 1 Hz below it. An order written as 0 is stored as 1. */
template <int NumCrossovers>
class CrossoverFilter
{
public:
    using Pair = std::array<double, 2>;
    using Bands = std::array<Pair, (size_t) NumCrossovers + 1>;
    using Design = CrossoverDesign<NumCrossovers>;
    using Values = typename Design::Values;

    static constexpr int numSlots = 4;

    CrossoverFilter() noexcept
    {
        // Slots beyond the object's crossovers are stored but take no part.
        constexpr std::array<double, numSlots> spareFrequencies { 0.0, 800.0, 1500.0, 3000.0 };
        const auto defaults = Design::defaultFrequencies();

        for (size_t i = 0; i < (size_t) numSlots; ++i)
        {
            writtenFrequencies[i] = i < (size_t) NumCrossovers ? defaults[i] : spareFrequencies[i];
            writtenOrders[i] = spareOrder;
        }
    }

    /** Stores the values (slot 1 first), sorts and limits them, clears all filter states and
        designs every point. Run by the model's initialise, also again after a release. */
    void setUp (const Values& frequencies, const Values& orders, double rate = crossoverDesignRate) noexcept
    {
        released = false;
        sampleRate = rate;

        for (size_t i = 0; i < (size_t) NumCrossovers; ++i)
        {
            if (isUsableFrequency (frequencies[i]))
                writtenFrequencies[i] = frequencies[i];

            writtenOrders[i] = storedOrder (orders[i]);
        }

        Values sortedFrequencies, sortedOrders;
        sortWrittenValues (sortedFrequencies, sortedOrders);
        design.setUp (sortedFrequencies, sortedOrders, sampleRate);
        clearCascades();
        planCascades();
        samplesToSettle = 0;

        isInitialized = 1;
        isSetUp = true;
        propertiesChanged = false;
    }

    /** Marks the object released by the model's terminate; nothing is freed. */
    void release() noexcept
    {
        released = true;

        if (isInitialized == 1)
        {
            isInitialized = 2;
            design.release();
        }
    }

    void setCrossoverFrequency (int slot, double frequencyHz) noexcept
    {
        // The stored values are all usable, so an equal one is no change.
        if (! isSlot (slot) || frequencyHz == writtenFrequencies[(size_t) slot - 1] || ! isUsableFrequency (frequencyHz))
            return;

        write (writtenFrequencies[(size_t) slot - 1], frequencyHz, CrossoverCompare::plain);
    }

    void setCrossoverOrder (int slot, double order, CrossoverCompare rule = CrossoverCompare::plain) noexcept
    {
        if (isSlot (slot))
            write (writtenOrders[(size_t) slot - 1], storedOrder (order), rule);
    }

    void setSampleRate (double rate) noexcept { write (sampleRate, rate, CrossoverCompare::plain); }

    /** Sorts and limits changed values and hands them to the design; a no-op without changes. */
    void applyPendingChanges() noexcept
    {
        if (! propertiesChanged)
            return;

        propertiesChanged = false;

        Values sortedFrequencies, sortedOrders;
        sortWrittenValues (sortedFrequencies, sortedOrders);
        design.configure (sortedFrequencies, sortedOrders, sampleRate);
    }

    /** Brings the sections up to date with the written values. For owners that run the sections
        themselves (getDesign().sections) instead of calling processSample. */
    void updateDesign() noexcept
    {
        applyPendingChanges();

        // The design starts afresh (states cleared) when it was never set up or was released.
        const auto fresh = design.isInitialized != 1;
        const auto redesigned = fresh || design.designChanged;
        design.update();

        if (fresh)
            clearCascades();

        if (redesigned)
        {
            planCascades();
            samplesToSettle = samplesToSettleAfterRedesign;
        }
    }

    /** Splits one stereo sample; bands[0] is the lowest band. */
    void processSample (const Pair& input, Bands& bands) noexcept
    {
        // Sections a redesign left with states to run out have settled by now.
        if (samplesToSettle > 0 && --samplesToSettle == 0)
            planCascades();

        updateDesign();

        const auto x = LanePair::of (input[0], input[1]);

        if constexpr (NumCrossovers == 1)
        {
            store (bands[0], lowPass (0, 0, x));
            store (bands[1], scaled (polarity (0), highPass (0, 1, x)));
        }
        else if constexpr (NumCrossovers == 2)
        {
            const auto below = lowPass (1, 0, x);
            const auto above = highPass (1, 1, x);
            store (bands[0], lowPass (0, 2, below));
            store (bands[1], scaled (polarity (0), highPass (0, 3, below)));
            store (bands[2], scaled (polarity (1), allPass (0, 4, above)));
        }
        else if constexpr (NumCrossovers == 3)
        {
            const auto low = allPass (2, 0, lowPass (1, 2, x));
            store (bands[0], lowPass (0, 3, low));
            store (bands[1], scaled (polarity (0), highPass (0, 4, low)));

            const auto high = allPass (0, 5, highPass (1, 7, x));
            store (bands[2], scaled (polarity (1), lowPass (2, 8, high)));
            store (bands[3], scaled (polarity (1) * polarity (2), highPass (2, 9, high)));
        }
        else
        {
            const auto low = allPass (3, 0, lowPass (2, 2, x));
            const auto middle = lowPass (1, 3, low);
            store (bands[0], lowPass (0, 4, middle));
            store (bands[1], scaled (polarity (0), highPass (0, 5, middle)));
            store (bands[2], scaled (polarity (1), allPass (0, 6, highPass (1, 8, low))));

            const auto high = allPass (1, 9, allPass (0, 11, highPass (2, 13, x)));
            store (bands[3], scaled (polarity (2), lowPass (3, 14, high)));
            store (bands[4], scaled (polarity (2) * polarity (3), highPass (3, 15, high)));
        }
    }

    /** One-crossover step with a fixed rate: writes frequency and order (slot 1), then splits. */
    void processWithParameters (const Pair& input, double frequencyHz, double order, Bands& bands) noexcept
    {
        static_assert (NumCrossovers == 1, "the one-crossover step");
        setCrossoverFrequency (1, frequencyHz);
        setCrossoverOrder (1, order, CrossoverCompare::plain);
        processSample (input, bands);
    }

    /** One-crossover step that is also handed the rate. */
    void processWithParameters (const Pair& input, double frequencyHz, double order, double rate,
                                Bands& bands) noexcept
    {
        static_assert (NumCrossovers == 1, "the one-crossover step");
        setCrossoverFrequency (1, frequencyHz);
        setCrossoverOrder (1, order, CrossoverCompare::plain);
        setSampleRate (rate);
        processSample (input, bands);
    }

    /** Four-crossover entry: writes the slot-2 and slot-3 frequencies and the slot-1 to slot-3
        orders (a NaN rewritten over NaN is no change); slot 1 and 4 frequencies and the slot-4 order
        keep their set-up values. */
    void processWithParameters (const Pair& input, double frequency2, double frequency3, double order1,
                                double order2, double order3, Bands& bands) noexcept
    {
        static_assert (NumCrossovers == 4, "the four-crossover entry");
        setCrossoverFrequency (2, frequency2);
        setCrossoverFrequency (3, frequency3);
        setCrossoverOrder (1, order1, CrossoverCompare::nanTolerant);
        setCrossoverOrder (2, order2, CrossoverCompare::nanTolerant);
        setCrossoverOrder (3, order3, CrossoverCompare::nanTolerant);
        processSample (input, bands);
    }

    const Design& getDesign() const noexcept { return design; }
    double getWrittenFrequency (int slot) const noexcept { return writtenFrequencies[(size_t) slot - 1]; }
    double getWrittenOrder (int slot) const noexcept { return writtenOrders[(size_t) slot - 1]; }
    double getSampleRate() const noexcept { return sampleRate; }
    bool hasPendingChanges() const noexcept { return propertiesChanged; }
    bool isReleased() const noexcept { return released; }

private:
    static constexpr double spareOrder = 2.0;

    static constexpr bool isSlot (int slot) noexcept { return slot >= 1 && slot <= numSlots; }

    static bool isUsableFrequency (double f) noexcept { return std::isfinite (f) && f >= 0.0; }

    static constexpr double storedOrder (double order) noexcept { return order == 0.0 ? 1.0 : order; }

    void write (double& stored, double value, CrossoverCompare rule) noexcept
    {
        if (stored == value || (rule == CrossoverCompare::nanTolerant && std::isnan (stored) && std::isnan (value)))
            return;

        if (isInitialized == 1)
            propertiesChanged = true;

        stored = value;
    }

    double limitedFrequency (double f) const noexcept
    {
        constexpr double zeroFrequencySubstitute = 1.0;
        constexpr double belowNyquist = 1.0;
        const auto half = sampleRate / 2.0;

        if (f >= half)
            return half - belowNyquist;

        return f == 0.0 ? zeroFrequencySubstitute : f;
    }

    /** Ascending, equal values in written order, NaN after every number. */
    void sortWrittenValues (Values& frequencies, Values& orders) const noexcept
    {
        std::array<size_t, (size_t) NumCrossovers> index {};
        for (size_t i = 0; i < index.size(); ++i)
            index[i] = i;

        const auto goesBefore = [] (double a, double b)
        { return ! std::isnan (a) && (std::isnan (b) || a < b); };

        for (size_t i = 1; i < index.size(); ++i)
            for (auto j = i; j > 0 && goesBefore (writtenFrequencies[index[j]], writtenFrequencies[index[j - 1]]); --j)
                std::swap (index[j], index[j - 1]);

        for (size_t i = 0; i < index.size(); ++i)
        {
            frequencies[i] = limitedFrequency (writtenFrequencies[index[i]]);
            orders[i] = writtenOrders[index[i]];
        }
    }

    double polarity (size_t k) const noexcept { return design.sections[k].polarity; }

    static LanePair scaled (double factor, LanePair x) noexcept { return LanePair::both (factor) * x; }

    static void store (Pair& band, LanePair x) noexcept { x.store (band.data()); }

    // k names the crossover whose sections the cascade was planned with (cascadeSources).
    LanePair lowPass ([[maybe_unused]] size_t k, size_t cascade, LanePair x) noexcept
    {
        assert (cascadeSources()[cascade].point == k && cascadeSources()[cascade].high == 0);
        return cascades[cascade].process (x);
    }

    LanePair highPass ([[maybe_unused]] size_t k, size_t cascade, LanePair x) noexcept
    {
        assert (cascadeSources()[cascade].point == k && cascadeSources()[cascade].high == 1);
        return cascades[cascade].process (x);
    }

    /** Low plus polarity times high of crossover k, using cascades `cascade` and `cascade + 1`. */
    LanePair allPass (size_t k, size_t cascade, LanePair x) noexcept
    {
        return lowPass (k, cascade, x) + scaled (polarity (k), highPass (k, cascade + 1, x));
    }

    /** Which crossover point, and which of its cascades (0 low, 1 high), each cascade of the split
        runs: the same pairing as processSample's calls. */
    struct CascadeSource
    {
        std::uint8_t point, high;
    };

    static constexpr std::array<CascadeSource, (size_t) Design::numCascades> cascadeSources() noexcept
    {
        if constexpr (NumCrossovers == 1)
            return { { { 0, 0 }, { 0, 1 } } };
        else if constexpr (NumCrossovers == 2)
            return { { { 1, 0 }, { 1, 1 }, { 0, 0 }, { 0, 1 }, { 0, 0 }, { 0, 1 } } };
        else if constexpr (NumCrossovers == 3)
            return { { { 2, 0 }, { 2, 1 }, { 1, 0 }, { 0, 0 }, { 0, 1 }, { 0, 0 }, { 0, 1 }, { 1, 1 }, { 2, 0 }, { 2, 1 } } };
        else
            return { { { 3, 0 }, { 3, 1 }, { 2, 0 }, { 1, 0 }, { 0, 0 }, { 0, 1 }, { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 },
                       { 1, 1 }, { 0, 0 }, { 0, 1 }, { 2, 1 }, { 3, 0 }, { 3, 1 } } };
    }

    void clearCascades() noexcept
    {
        for (auto& c : cascades)
            c.clear();
    }

    void planCascades() noexcept
    {
        constexpr auto sources = cascadeSources();
        for (size_t c = 0; c < cascades.size(); ++c)
        {
            const auto& point = design.prepared[sources[c].point];
            cascades[c].plan (sources[c].high != 0 ? point.high : point.low);
        }
    }

    /** Samples a section needs to run out the states a redesign left it (z2, then z1). */
    static constexpr int samplesToSettleAfterRedesign = 2;

    bool released = false;
    std::int32_t isInitialized = 0; // 0 constructed, 1 set up, 2 released
    bool isSetUp = false;
    bool propertiesChanged = false;
    double sampleRate = crossoverDesignRate;
    std::array<double, numSlots> writtenFrequencies {};
    std::array<double, numSlots> writtenOrders {};
    Design design;
    std::array<StereoCascade, (size_t) Design::numCascades> cascades {};
    int samplesToSettle = 0;
};
} // namespace tessaline
