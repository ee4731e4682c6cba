#include "engine/stages/CodecBandLimit.h"

#include <cmath>

#include "engine/blocks/CheckedMath.h"
#include "engine/blocks/NonFiniteStates.h"

namespace tessaline
{
namespace
{
    // Sections as printed: g, a1, a2, b1.

    // Elliptic low-pass to 17.5 kHz, 0.1 dB ripple, 85 dB down from 18.49 kHz.
    constexpr DirectFormCascade<5>::Coefficients lowPass17k5Sections {
        DirectFormCoefficients { 1.06667310718509, 1.20810912100526, 0.892060433382478, 1.55554325102316 },
        DirectFormCoefficients { 1.29843715892124, 0.978758974115158, 0.749126491904022, 1.66382855111267 },
        DirectFormCoefficients { 1.81635699669581, 0.51366853250019, 0.471191256706996, 1.82872194169329 },
        DirectFormCoefficients { 4.77385475229824, -0.121891054159382, 0.0946942668717357, 1.97636791616224 },
        DirectFormCoefficients { 0.00634176404513419, 1.31166261152519, 0.969773480923907, 1.50684111034095 },
    };

    // Elliptic low-pass to 15 kHz, 0.1 dB ripple, 90 dB down from 15.72 kHz.
    constexpr DirectFormCascade<6>::Coefficients lowPass15kSections {
        DirectFormCoefficients { 0.975713415008065, 0.707493529584424, 0.931394221840141, 0.987083949676486 },
        DirectFormCoefficients { 1.03589531053797, 0.572325100486624, 0.847754223658187, 1.0997954081562 },
        DirectFormCoefficients { 1.11381273589023, 0.306512873655938, 0.693682187909788, 1.313724082974 },
        DirectFormCoefficients { 1.31408985084237, -0.140209888071123, 0.438810333579693, 1.64117067930845 },
        DirectFormCoefficients { 2.8392074087773, -0.613947990947604, 0.169556531349991, 1.94908897544909 },
        DirectFormCoefficients { 0.00459539326992162, 0.768064559467273, 0.980366902349161, 0.9405075244319 },
    };

    // Elliptic low-pass to 16 kHz, 0.15 dB ripple, 80 dB down from 16.91 kHz.
    constexpr DirectFormCascade<5>::Coefficients lowPass16kSections {
        DirectFormCoefficients { 1.01730624594711, 0.896662424690935, 0.895696686726021, 1.27237888688866 },
        DirectFormCoefficients { 1.18560566713056, 0.663097270059929, 0.75427797611136, 1.42800924495132 },
        DirectFormCoefficients { 1.54173357575837, 0.19689057045489, 0.48419700077345, 1.69134947119187 },
        DirectFormCoefficients { 3.75945800276997, -0.405587087884458, 0.138251656780129, 1.95515986006954 },
        DirectFormCoefficients { 0.00660673658661128, 0.997455151695077, 0.971195453490598, 1.20701983339538 },
    };

    constexpr auto lowPass17k5BothChannels = StereoDirectFormCascade<5>::of (lowPass17k5Sections);
    constexpr auto lowPass15kBothChannels = StereoDirectFormCascade<6>::of (lowPass15kSections);
    constexpr auto lowPass16kBothChannels = StereoDirectFormCascade<5>::of (lowPass16kSections);

    // Band-pass with unity gain at 19,594.7 Hz, -3 dB at 15 and 22 kHz: bp = w - w2.
    constexpr DirectFormBandPass::Coefficients emphasisBandPass { 0.330272870568312, 1.1228516438015, 0.339454258863377 };

    // First-order high-pass at 13 kHz: w = g Z + p w1, hp = w - w1.
    constexpr OnePoleCoefficients emphasisHighPass { 0.467228268592381, -0.0655434628152381 };

    constexpr double emphasisWeight = 1.0;       // codecs 0 and 1
    constexpr double strongEmphasisWeight = 1.5; // codecs 2 and above
    constexpr double bandPassLift = 0.41254;     // +3 dB over 15 to 22 kHz for codec 2
    constexpr double splitInputGain = 1.2;

    constexpr double codecIndexLowest = 0.0;
    constexpr double codecIndexHighest = 4.0;

    constexpr double crossover1Hz = 180.0;
    constexpr double crossover2Hz = 650.0;
    constexpr double crossover3Hz = 3500.0;
    constexpr double highestCrossoverHz = 10000.0;
    constexpr double highestCrossoverCodec2Hz = 13000.0;
    constexpr double crossoverOrder = 4.0;
    constexpr double unsetCrossoverHz = 0.0;

    constexpr int emphasisCodec = 1;
    constexpr int wideCodec = 2;   // the 17.5 kHz limit and the band-pass lift
    constexpr int narrowCodec = 3; // the 15 kHz limit and the 16 kHz low-pass after the emphasis
} // namespace

int CodecBandLimit::codecIndexOf (double codec) noexcept
{
    return (int) std::trunc (limitTo (codec, codecIndexLowest, codecIndexHighest));
}

double CodecBandLimit::highestCrossoverFor (int codecIndex) noexcept
{
    return codecIndex == wideCodec ? highestCrossoverCodec2Hz : highestCrossoverHz;
}

void CodecBandLimit::initialise() noexcept
{
    state = {};
    secondSplitFilter.setUp ({ crossover1Hz, crossover2Hz, crossover3Hz, unsetCrossoverHz },
                             { crossoverOrder, crossoverOrder, crossoverOrder, crossoverOrder });
    clearNonFiniteStates (lowPass17k5, lowPass15k, lowPass16k);
    for (auto& filters : channelFilters)
        clearNonFiniteStates (filters.emphasisBandPass, filters.emphasisHighPass);
}

void CodecBandLimit::step (ChainSignals& s, const StageContext& context) noexcept
{
    const auto c = codecIndexOf (context.inputs.codec);
    s.codecIndex = c;

    // An index above the last codec (only an out-of-range input gives one) takes the last codec's path.
    const auto emphasisGain = c >= wideCodec ? strongEmphasisWeight : emphasisWeight;
    const double input[2] = { s.p.left, s.p.right };
    double e1[2] = { input[0], input[1] };
    double e2[2] = { input[0], input[1] };
    lowPass17k5.process (e1[0], e1[1], lowPass17k5BothChannels);
    lowPass15k.process (e2[0], e2[1], lowPass15kBothChannels);

    double limited[2], emphasised[2], lifted[2];
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        auto& f = channelFilters[ch];
        const auto z = c == wideCodec ? e1[ch] : (c >= narrowCodec ? e2[ch] : input[ch]);

        const auto bp = f.emphasisBandPass.process (z, emphasisBandPass);
        const auto hp = f.emphasisHighPass.highPass (z, emphasisHighPass);
        const auto emphasis = hp - bp;
        limited[ch] = z;
        emphasised[ch] = z + emphasisGain * emphasis;
        lifted[ch] = z + bandPassLift * bp;
    }

    double e3[2] = { emphasised[0], emphasised[1] };
    lowPass16k.process (e3[0], e3[1], lowPass16kBothChannels);

    double selected[2];
    for (std::size_t ch = 0; ch < 2; ++ch)
        selected[ch] = c == 0 ? limited[ch]
                     : c == emphasisCodec ? emphasised[ch]
                     : c == wideCodec ? lifted[ch]
                                      : e3[ch];

    s.bandLimited = { limited[0], limited[1] };

    secondSplitFilter.setCrossoverFrequency (1, crossover1Hz);
    secondSplitFilter.setCrossoverFrequency (2, crossover2Hz);
    secondSplitFilter.setCrossoverFrequency (3, crossover3Hz);
    secondSplitFilter.setCrossoverFrequency (4, highestCrossoverFor (c));
    for (int slot = 1; slot <= 4; ++slot)
        secondSplitFilter.setCrossoverOrder (slot, crossoverOrder);

    CrossoverFilter<4>::Bands bands;
    secondSplitFilter.processSample ({ splitInputGain * selected[0], splitInputGain * selected[1] }, bands);

    for (std::size_t band = 0; band < bands.size(); ++band)
        s.secondSplit[band] = { bands[band][0], bands[band][1] };
}

void CodecBandLimit::endOfSample (const ChainSignals&, const StageContext&) noexcept
{
}
} // namespace tessaline
