#pragma once

#include "engine/blocks/filters/AllPassSections.h"
#include "engine/blocks/filters/CrossoverCascadePair.h"
#include "engine/blocks/design/CrossoverDesign.h"
#include "engine/blocks/lanes/LaneQuad.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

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

private:
    static constexpr int numPairs = Design::numCascades / 2;

    /** The crossover point each cascade pair of the split runs: the same as processSample's calls. */
    static constexpr std::array<std::uint8_t, (size_t) numPairs> pairPoints() noexcept
    {
        if constexpr (NumCrossovers == 1)
            return { { 0 } };
        else if constexpr (NumCrossovers == 2)
            return { { 1, 0, 0 } };
        else if constexpr (NumCrossovers == 3)
            return { { 1, 2, 0, 0, 2 } };
        else
            return { { 2, 3, 1, 0, 0, 0, 1, 3 } };
    }

    /** The pairs' shapes, one byte each, the top bit marking a pair whose crossover's bands are
        subtracted (polarity -1). */
    static constexpr std::uint64_t signatureOf (const std::array<std::uint8_t, (size_t) numPairs>& shapes,
                                                const std::array<double, (size_t) NumCrossovers>& polarities) noexcept
    {
        constexpr std::uint8_t subtracted = 0x80;
        std::uint64_t signature = 0;
        for (size_t p = 0; p < shapes.size(); ++p)
            signature |= (std::uint64_t) (shapes[p] | (polarities[pairPoints()[p]] < 0.0 ? subtracted : 0)) << (8 * p);
        return signature;
    }

    /** Each pair runs the plan it has. */
    struct PlannedShapes
    {
        static constexpr bool settled = false;
    };

    /** The pairs' plans once the design of these orders (lowest crossover first) has settled, and
        their signature as planCascades writes it. */
    template <int... Orders>
    struct SettledShapes
    {
        static_assert (sizeof...(Orders) == (size_t) NumCrossovers, "one order per crossover");

        static constexpr bool settled = true;
        static constexpr std::array<int, (size_t) NumCrossovers> orders { Orders... };
        static constexpr std::array<std::uint8_t, (size_t) numPairs> shapes = []
        {
            std::array<std::uint8_t, (size_t) numPairs> result {};
            for (size_t p = 0; p < result.size(); ++p)
                result[p] = CrossoverCascadePair::settledShape (orders[pairPoints()[p]]);
            return result;
        }();
        // The design's rule: the bands of orders 2 and 6 are subtracted.
        static constexpr std::array<double, (size_t) NumCrossovers> polarities = []
        {
            std::array<double, (size_t) NumCrossovers> result {};
            for (size_t k = 0; k < result.size(); ++k)
                result[k] = orders[k] == 2 || orders[k] == 6 ? -1.0 : 1.0;
            return result;
        }();
        static constexpr std::uint64_t signature = signatureOf (shapes, polarities);
    };

    /** SettledShapes with every crossover of the one order. */
    template <int Order, size_t... Crossover>
    static SettledShapes<((void) Crossover, Order)...> uniformShapes (std::index_sequence<Crossover...>) noexcept;

    template <int Order>
    using UniformShapes = decltype (uniformShapes<Order> (std::make_index_sequence<(size_t) NumCrossovers> {}));

public:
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
    void setUp (const Values& frequencies, const Values& orders, double rate = modelRate) noexcept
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

    /** Splits one stereo sample; bands[0] is the lowest band.

        An owner whose orders are always the same whole numbers names them (lowest crossover
        first): while every pair runs the plan those orders settle on, the split runs with all its
        steps written out in place, the same arithmetic without a call per pair. */
    template <int... SettledOrders>
    void processSample (const Pair& input, Bands& bands) noexcept
    {
        prepareSplit();

        if constexpr (sizeof...(SettledOrders) > 0)
        {
            // Steps written out in place, in the form of the chain they are compiled into.
            if (runsSettledOrders<SettledOrders...>())
                return split<SettledShapes<SettledOrders...>> (input, bands);
        }
        else
        {
            // The usual Linkwitz-Riley splits, every crossover of order 2 or every one of order 4,
            // run in place without being named.
            if (plannedShapes == UniformShapes<2>::signature)
                return split<UniformShapes<2>> (input, bands);
            if (plannedShapes == UniformShapes<4>::signature)
                return split<UniformShapes<4>> (input, bands);
        }

        split<PlannedShapes> (input, bands);
    }

    /** processSample's split; Shapes names the pairs' plans where the caller knows them. */
    template <typename Shapes = PlannedShapes>
    void split (const Pair& input, Bands& bands) noexcept
    {
        const auto x = LanePair::of (input[0], input[1]);

        if constexpr (NumCrossovers == 1)
        {
            const auto halves = splitAt<Shapes, 0> (0, x);
            store (bands[0], halves.low);
            store (bands[1], scaled (polarity<Shapes> (0), halves.high));
        }
        else if constexpr (NumCrossovers == 2)
        {
            const auto outer = splitAt<Shapes, 0> (1, x);
            const auto inner = splitAt<Shapes, 1> (0, outer.low);
            store (bands[0], inner.low);
            store (bands[1], scaled (polarity<Shapes> (0), inner.high));
            store (bands[2], scaled (polarity<Shapes> (1), allPass<Shapes, 2> (0, outer.high)));
        }
        else if constexpr (NumCrossovers == 3)
        {
            const auto middle = splitAt<Shapes, 0> (1, x);
            const auto low = allPass<Shapes, 1> (2, middle.low);
            const auto lowSplit = splitAt<Shapes, 2> (0, low);
            store (bands[0], lowSplit.low);
            store (bands[1], scaled (polarity<Shapes> (0), lowSplit.high));

            const auto high = allPass<Shapes, 3> (0, middle.high);
            const auto highSplit = splitAt<Shapes, 4> (2, high);
            store (bands[2], scaled (polarity<Shapes> (1), highSplit.low));
            store (bands[3], scaled (polarity<Shapes> (1) * polarity<Shapes> (2), highSplit.high));
        }
        else
        {
            const auto outer = splitAt<Shapes, 0> (2, x);
            const auto low = allPass<Shapes, 1> (3, outer.low);
            const auto lowSplit = splitAt<Shapes, 2> (1, low);
            const auto bottom = splitAt<Shapes, 3> (0, lowSplit.low);
            store (bands[0], bottom.low);
            store (bands[1], scaled (polarity<Shapes> (0), bottom.high));
            store (bands[2], scaled (polarity<Shapes> (1), allPass<Shapes, 4> (0, lowSplit.high)));

            const auto high = allPass<Shapes, 6> (1, allPass<Shapes, 5> (0, outer.high));
            const auto top = splitAt<Shapes, 7> (3, high);
            store (bands[3], scaled (polarity<Shapes> (2), top.low));
            store (bands[4], scaled (polarity<Shapes> (2) * polarity<Shapes> (3), top.high));
        }
    }

    /** One-crossover step with a fixed rate: writes frequency and order (slot 1), then splits. */
    template <int... SettledOrders>
    void processWithParameters (const Pair& input, double frequencyHz, double order, Bands& bands) noexcept
    {
        static_assert (NumCrossovers == 1, "the one-crossover step");
        setCrossoverFrequency (1, frequencyHz);
        setCrossoverOrder (1, order, CrossoverCompare::plain);
        processSample<SettledOrders...> (input, bands);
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
    template <int... SettledOrders>
    void processWithParameters (const Pair& input, double frequency2, double frequency3, double order1,
                                double order2, double order3, Bands& bands) noexcept
    {
        static_assert (NumCrossovers == 4, "the four-crossover entry");
        setCrossoverFrequency (2, frequency2);
        setCrossoverFrequency (3, frequency3);
        setCrossoverOrder (1, order1, CrossoverCompare::nanTolerant);
        setCrossoverOrder (2, order2, CrossoverCompare::nanTolerant);
        setCrossoverOrder (3, order3, CrossoverCompare::nanTolerant);
        processSample<SettledOrders...> (input, bands);
    }

    /** The four-crossover entry for an owner whose lowest and highest points are set up once at
        orders 3 and 6 and never move, and who writes the middle orders as 3: the all-pass branches of
        those two points run as the all-pass sections their bands sum to instead of as a pair of
        cascades (a Butterworth pair of order 3 adds up to its second-order section's all-pass, a
        Linkwitz-Riley pair of order 6 subtracts to its prototype's all-pass). The same transfer,
        rounded differently; only while the split runs its settled plan, which it does from the
        first sample on for such an owner (the all-pass states start with setUp). */
    template <int LowestOrder, int MiddleOrder, int HighestOrder>
    void processWithFixedOuterPoints (const Pair& input, double frequency2, double frequency3, Bands& bands) noexcept
    {
        static_assert (NumCrossovers == 4, "the four-crossover entry");
        static_assert (LowestOrder == 3 && MiddleOrder == 3 && HighestOrder == 6, "the orders whose all-pass forms are known");
        using Shapes = SettledShapes<LowestOrder, MiddleOrder, MiddleOrder, HighestOrder>;

        setCrossoverFrequency (2, frequency2);
        setCrossoverFrequency (3, frequency3);
        setCrossoverOrder (1, LowestOrder, CrossoverCompare::nanTolerant);
        setCrossoverOrder (2, MiddleOrder, CrossoverCompare::nanTolerant);
        setCrossoverOrder (3, MiddleOrder, CrossoverCompare::nanTolerant);

        prepareSplit();

        if (plannedShapes == Shapes::signature)
            return splitWithOuterAllPasses<Shapes> (input, bands);

        split<PlannedShapes> (input, bands);
    }

    /** Whether every pair runs the plan these orders (lowest crossover first) settle on, so that
        processSample<Orders...> writes the steps out in place. */
    template <int... Orders>
    bool runsSettledOrders() const noexcept
    {
        return plannedShapes == SettledShapes<Orders...>::signature;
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

    /** Brings the split up to date before a sample: in the usual sample nothing waits (no write to
        take, no design to make, no section settling), which one test tells. */
    void prepareSplit() noexcept
    {
        if (samplesToSettle > 0 || propertiesChanged || design.isInitialized != 1 || design.designChanged)
            catchUp();
    }

#if defined(__GNUC__)
    __attribute__ ((noinline))
#endif
    void catchUp() noexcept
    {
        // Sections a redesign left with states to run out have settled by now.
        if (samplesToSettle > 0 && --samplesToSettle == 0)
            planCascades();

        updateDesign();
    }

    /** The factor of crossover k's high band: the design's, or where the orders are named, the
        same value known in place (a factor of 1 then costs nothing, -1 a sign). */
    template <typename Shapes>
    double polarity (size_t k) const noexcept
    {
        if constexpr (Shapes::settled)
            return Shapes::polarities[k];
        else
            return design.sections[k].polarity;
    }

    static LanePair scaled (double factor, LanePair x) noexcept { return LanePair::both (factor) * x; }

    static void store (Pair& band, LanePair x) noexcept { x.store (band.data()); }

    using Split = CrossoverCascadePair::Split;


    // k names the crossover whose cascades the pair was planned with (pairPoints).
    template <typename Shapes, size_t PairIndex>
    Split splitAt ([[maybe_unused]] size_t k, LanePair x) noexcept
    {
        assert (pairPoints()[PairIndex] == k);
        if constexpr (Shapes::settled)
            return pairs[PairIndex].template processPlanned<Shapes::shapes[PairIndex]> (x);
        else
            return pairs[PairIndex].process (x);
    }

    /** Low plus polarity times high of crossover k. */
    template <typename Shapes, size_t PairIndex>
    LanePair allPass (size_t k, LanePair x) noexcept
    {
        const auto s = splitAt<Shapes, PairIndex> (k, x);
        return s.low + scaled (polarity<Shapes> (k), s.high);
    }


    /** The settled four-crossover split with the outer points' all-pass branches as all-pass
        sections: the highest point on the outer low half and the lowest on the outer high half side
        by side in one quad, the highest point's first-order section after it in a pair. */
    template <typename Shapes>
    void splitWithOuterAllPasses (const Pair& input, Bands& bands) noexcept
    {
        auto& a = outerAllPasses;
        const auto x = LanePair::of (input[0], input[1]);
        const auto outer = splitAt<Shapes, 0> (2, x);
        const auto branches = a.outerSecondOrder.process (LaneQuad::of (outer.low, outer.high), a.outerSecondOrderCoefficients);
        const auto low = a.highestFirstOrder.process (branches.first(), a.highestFirstOrderCoefficient);
        const auto lowSplit = splitAt<Shapes, 2> (1, low);
        const auto bottom = splitAt<Shapes, 3> (0, lowSplit.low);
        store (bands[0], bottom.low);
        store (bands[1], scaled (polarity<Shapes> (0), bottom.high));
        store (bands[2], scaled (polarity<Shapes> (1), a.lowest.process (lowSplit.high, a.lowestCoefficients)));

        const auto high = allPass<Shapes, 6> (1, branches.second());
        const auto top = splitAt<Shapes, 7> (3, high);
        store (bands[3], scaled (polarity<Shapes> (2), top.low));
        store (bands[4], scaled (polarity<Shapes> (2) * polarity<Shapes> (3), top.high));
    }

    /** First-order all-pass (c + z^-1) / (1 + c z^-1) in the transposed direct form, both channels. */
    struct FirstOrderAllPassLanes
    {
        LanePair s {};

        LanePair process (LanePair x, LanePair c) noexcept
        {
            const auto y = c * x + s;
            s = x - c * y;
            return y;
        }
    };

    /** The outer points' all-pass sections, taken from their designed denominators at every plan
        (the sections of orders 3 and 6: a first-order one, then the second-order one). */
    struct OuterAllPasses
    {
        SecondOrderAllPassSection<LaneQuad> outerSecondOrder;
        SecondOrderAllPassSection<LaneQuad>::Coefficients outerSecondOrderCoefficients { LaneQuad::both (0.0), LaneQuad::both (0.0) };
        FirstOrderAllPassLanes highestFirstOrder;
        LanePair highestFirstOrderCoefficient = LanePair::both (0.0);
        SecondOrderAllPassSection<LanePair> lowest;
        SecondOrderAllPassSection<LanePair>::Coefficients lowestCoefficients { LanePair::both (0.0), LanePair::both (0.0) };

        void takeDesign (const CrossoverSections& lowestPoint, const CrossoverSections& highestPoint) noexcept
        {
            const auto& l = lowestPoint.lowDenominators[1];
            const auto& h = highestPoint.lowDenominators[1];
            outerSecondOrderCoefficients = { LaneQuad::of (LanePair::both (h[1]), LanePair::both (l[1])),
                                             LaneQuad::of (LanePair::both (h[2]), LanePair::both (l[2])) };
            highestFirstOrderCoefficient = LanePair::both (highestPoint.lowDenominators[0][1]);
            lowestCoefficients = { LanePair::both (l[1]), LanePair::both (l[2]) };
        }
    };

    void clearCascades() noexcept
    {
        for (auto& p : pairs)
            p.clear();

        outerAllPasses = {};

        plannedShapes = 0;
    }

    void planCascades() noexcept
    {
        constexpr auto points = pairPoints();
        std::array<std::uint8_t, (size_t) numPairs> shapes {};
        for (size_t p = 0; p < pairs.size(); ++p)
        {
            const auto& point = design.prepared[points[p]];
            pairs[p].plan (point.low, point.high);
            shapes[p] = pairs[p].plannedShape();
        }

        std::array<double, (size_t) NumCrossovers> polarities {};
        for (size_t k = 0; k < polarities.size(); ++k)
            polarities[k] = design.sections[k].polarity;

        plannedShapes = signatureOf (shapes, polarities);

        if constexpr (NumCrossovers == 4)
            outerAllPasses.takeDesign (design.sections[0], design.sections[3]);
    }

    /** Samples a section needs to run out the states a redesign left it (z2, then z1). */
    static constexpr int samplesToSettleAfterRedesign = 2;

    bool released = false;
    std::int32_t isInitialized = 0; // 0 constructed, 1 set up, 2 released
    bool isSetUp = false;
    bool propertiesChanged = false;
    double sampleRate = modelRate;
    std::array<double, numSlots> writtenFrequencies {};
    std::array<double, numSlots> writtenOrders {};
    Design design;
    std::array<CrossoverCascadePair, (size_t) numPairs> pairs {};
    std::uint64_t plannedShapes = 0; // the pairs' plannedShape, one byte each
    int samplesToSettle = 0;

    struct NoOuterAllPasses
    {
    };
    // Only the four-crossover split has outer points; processWithFixedOuterPoints runs them.
    std::conditional_t<NumCrossovers == 4, OuterAllPasses, NoOuterAllPasses> outerAllPasses;
};
} // namespace tessaline
