#pragma once

#include <array>

#include "engine/ChainSignals.h"
#include "engine/blocks/utilities/CheckedMath.h"
#include "engine/blocks/filters/FoldedGainCascade.h"
#include "engine/blocks/lanes/LaneConstants.h"
#include "engine/blocks/filters/LaneCrossoverSplits.h"
#include "engine/blocks/filters/LaneSections.h"
#include "engine/stages/StereoLanes.h"

namespace tessaline
{
/** Band limits and high-frequency emphasis per codec, then the second five-band split. Every filter
    runs in every sample whatever codec is chosen, so a codec change switches between filters that are
    already running. Both channels run side by side in the lanes of one vector. */
struct CodecBandLimit
{
    static constexpr bool runsInQuads = false;

    /** Everything initialise resets: the second five-band split's filter states. */
    struct State
    {
        LaneFiveBandSplit secondSplit;
    };

    void initialise() noexcept;
    /** One sample, in the form of the chain it is compiled into. */
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals&, const StageContext&) noexcept {}

    /** The codec index from the engine input: limited to [0, 4] and truncated (the limited value
        is never negative, so the conversion truncates it toward zero). */
    static int codecIndexOf (double codec) noexcept { return (int) limitTo (codec, 0.0, 4.0); }

    /** The highest crossover of the split for a codec index. */
    static double highestCrossoverFor (int codecIndex) noexcept;

    /** The split's crossover frequencies for a codec index, lowest first (all of order 4). */
    static std::array<double, 4> splitFrequenciesFor (int codecIndex) noexcept;

    State state;

    /** The second split's designs. Its crossovers are constants but for the highest, which follows
        the codec, so initialise designs both settings once and each sample takes the codec's; the
        filter states run on through a switch. */
    std::array<LaneFiveBandSplit::Design, 2> splitDesigns {}; // highest crossover 10 kHz, 13 kHz

    // Run on across initialise, both channels in the lanes: the three elliptic low-passes and the
    // band-pass and high-pass of the emphasis.
    // The 17.5 and 15 kHz band limits run on the same signal: their first five sections side by
    // side (17.5 kHz in the first pair of lanes), then the sixth of the 15 kHz one on its own, its
    // gain taken in the first five's.
    FoldedGainCascade<LaneQuad, 5> bandLimits;
    UnscaledDirectFormSectionLanes<LanePair> lowPass15kLast;
    FoldedGainCascade<LanePair, 5> lowPass16k; // after the emphasis
    LaneDirectFormBandPass emphasisBandPass;
    LaneOnePoleSection emphasisHighPass;
};

namespace codecBandLimitDetail
{
    // Sections as printed: g, a1, a2, b1.

    // Elliptic low-pass to 17.5 kHz, 0.1 dB ripple, 85 dB down from 18.49 kHz.
    inline constexpr DirectFormCascade<5>::Coefficients lowPass17k5Sections {
        DirectFormCoefficients { 1.06667310718509, 1.20810912100526, 0.892060433382478, 1.55554325102316 },
        DirectFormCoefficients { 1.29843715892124, 0.978758974115158, 0.749126491904022, 1.66382855111267 },
        DirectFormCoefficients { 1.81635699669581, 0.51366853250019, 0.471191256706996, 1.82872194169329 },
        DirectFormCoefficients { 4.77385475229824, -0.121891054159382, 0.0946942668717357, 1.97636791616224 },
        DirectFormCoefficients { 0.00634176404513419, 1.31166261152519, 0.969773480923907, 1.50684111034095 },
    };

    // Elliptic low-pass to 15 kHz, 0.1 dB ripple, 90 dB down from 15.72 kHz.
    inline constexpr DirectFormCascade<6>::Coefficients lowPass15kSections {
        DirectFormCoefficients { 0.975713415008065, 0.707493529584424, 0.931394221840141, 0.987083949676486 },
        DirectFormCoefficients { 1.03589531053797, 0.572325100486624, 0.847754223658187, 1.0997954081562 },
        DirectFormCoefficients { 1.11381273589023, 0.306512873655938, 0.693682187909788, 1.313724082974 },
        DirectFormCoefficients { 1.31408985084237, -0.140209888071123, 0.438810333579693, 1.64117067930845 },
        DirectFormCoefficients { 2.8392074087773, -0.613947990947604, 0.169556531349991, 1.94908897544909 },
        DirectFormCoefficients { 0.00459539326992162, 0.768064559467273, 0.980366902349161, 0.9405075244319 },
    };

    // Elliptic low-pass to 16 kHz, 0.15 dB ripple, 80 dB down from 16.91 kHz.
    inline constexpr DirectFormCascade<5>::Coefficients lowPass16kSections {
        DirectFormCoefficients { 1.01730624594711, 0.896662424690935, 0.895696686726021, 1.27237888688866 },
        DirectFormCoefficients { 1.18560566713056, 0.663097270059929, 0.75427797611136, 1.42800924495132 },
        DirectFormCoefficients { 1.54173357575837, 0.19689057045489, 0.48419700077345, 1.69134947119187 },
        DirectFormCoefficients { 3.75945800276997, -0.405587087884458, 0.138251656780129, 1.95515986006954 },
        DirectFormCoefficients { 0.00660673658661128, 0.997455151695077, 0.971195453490598, 1.20701983339538 },
    };

    // Band-pass with unity gain at 19,594.7 Hz, -3 dB at 15 and 22 kHz: bp = w - w2.
    inline constexpr DirectFormBandPass::Coefficients emphasisBandPass { 0.330272870568312, 1.1228516438015, 0.339454258863377 };

    // First-order high-pass at 13 kHz: w = g Z + p w1, hp = w - w1.
    inline constexpr OnePoleCoefficients emphasisHighPass { 0.467228268592381, -0.0655434628152381 };

    inline constexpr double emphasisWeight = 1.0;       // codecs 0 and 1
    inline constexpr double strongEmphasisWeight = 1.5; // codecs 2 and above
    inline constexpr double bandPassLift = 0.41254;     // +3 dB over 15 to 22 kHz for codec 2
    inline constexpr double splitInputGain = 1.2;

    // The 15 kHz limit's first five sections run beside the 17.5 kHz limit, each cascade's gains
    // folded into one in front of it; its sixth runs on its own, its gain taken in the first five's.
    inline constexpr DirectFormCascade<5>::Coefficients lowPass15kFirstFive { lowPass15kSections[0], lowPass15kSections[1],
                                                                           lowPass15kSections[2], lowPass15kSections[3],
                                                                           lowPass15kSections[4] };
    inline constexpr double lowPass17k5Gain = foldedGainOf<5> (lowPass17k5Sections);
    inline constexpr double lowPass15kGain = foldedGainOf<6> (lowPass15kSections);

    inline constexpr int emphasisCodec = 1;
    inline constexpr int wideCodec = 2;   // the 17.5 kHz limit and the band-pass lift
    inline constexpr int narrowCodec = 3; // the 15 kHz limit and the 16 kHz low-pass after the emphasis

    /** Where the split's design for a codec index is kept: only the wide codec's differs. */
    inline std::size_t splitDesignIndexFor (int codecIndex) noexcept { return codecIndex == wideCodec ? 1 : 0; }
} // namespace codecBandLimitDetail

inline void CodecBandLimit::run (ChainSignals& s, const StageContext& context) noexcept
{
    using namespace codecBandLimitDetail;

    const auto c = codecIndexOf (context.inputs.codec);
    s.codecIndex = c;

    // An index above the last codec (only an out-of-range input gives one) takes the last codec's path.
    const auto input = LanePair::of (s.p.left, s.p.right);
    const auto limits = bandLimits.process (LaneQuad::of (input, input),
                                           laneConstantsSideBySide<FoldedGainCascade<LaneQuad, 5>::Coefficients, lowPass17k5Sections, lowPass17k5Gain,
                                                                   lowPass15kFirstFive, lowPass15kGain>);
    const auto e1 = limits.first();
    const auto e2 = lowPass15kLast.process (limits.second(), laneConstant<UnscaledDirectFormSectionLanes<LanePair>::Coefficients, elementOf<lowPass15kSections, 5>>);
    const auto z = c == wideCodec ? e1 : (c >= narrowCodec ? e2 : input);

    const auto bp = emphasisBandPass.process (z, laneConstant<LaneDirectFormBandPass::Coefficients, codecBandLimitDetail::emphasisBandPass>);
    const auto hp = emphasisHighPass.highPass (z, laneConstant<LaneOnePoleSection::Coefficients, codecBandLimitDetail::emphasisHighPass>);
    const auto emphasis = hp - bp;
    const auto& emphasisGain = c >= wideCodec ? laneConstant<LanePair, strongEmphasisWeight> : laneConstant<LanePair, emphasisWeight>;
    const auto emphasised = z + emphasisGain * emphasis;
    const auto e3 = lowPass16k.process (emphasised, laneConstant<FoldedGainCascade<LanePair, 5>::Coefficients, lowPass16kSections>);

    const auto selected = c == 0 ? z
                        : c == emphasisCodec ? emphasised
                        : c == wideCodec ? z + laneConstant<LanePair, bandPassLift> * bp
                                         : e3;

    s.bandLimited = stereoOf (z);

    const auto bands = state.secondSplit.process (laneConstant<LanePair, splitInputGain> * selected, splitDesigns[splitDesignIndexFor (c)]);
    for (std::size_t band = 0; band < bands.size(); ++band)
        s.secondSplit[band] = stereoOf (bands[band]);
}
} // namespace tessaline
