#pragma once

#include <limits>

#include "engine/ChainSignals.h"
#include "engine/blocks/BandCompressorPair.h"
#include "engine/blocks/DelayLine.h"

namespace tessaline
{
/** The mid, presence, high and brilliance look-ahead compressors on the upper bands of the second
    split, and their mix with Presence and Brilliance into enhanceReturn, which returns to the main path
    through enhanceReturnDelay (178 samples). Nothing here is heard in the current sample. */
struct PresenceBrilliance
{
    static constexpr std::size_t enhanceReturnDelayLength = 178;

    static constexpr BandCompressor::Settings midSettings { 1.1, 0.38, 200.0, 0.96, 0.0003, 0.74, false };
    static constexpr BandCompressor::Settings presenceSettings { 2.0, 0.38, 200.0, 0.425, 0.00015, 0.7, false };
    static constexpr BandCompressor::Settings highSettings { 1.5, 0.2, 200.0, 0.5, 0.0006, 0.74, false };
    static constexpr BandCompressor::Settings brillianceSettings { 1.0, 0.1412, 500.0, 0.65, 0.00055, 0.74, false };

    /** Everything initialise resets, apart from the four compressors (reset with it). */
    struct State
    {
        DelayLine<StereoPair, enhanceReturnDelayLength> enhanceReturnDelay;
    };

    void initialise() noexcept;
    void step (ChainSignals& s, const StageContext& context) noexcept;

    /** The step itself in one quad form: step runs it with LaneQuad compiled for AVX where the
        processor has it, otherwise with SplitLaneQuad. */
    template <typename Quad>
    inline void run (ChainSignals& s, const StageContext& context) noexcept;
    void endOfSample (const ChainSignals& s, const StageContext& context, ChainFeedback::FromPresenceBrilliance& handBack) noexcept;

    /** The drive of the band lines, between 2.7161553 and 5.0621553, from the density control. */
    static double bandDriveGainFor (double densityControl) noexcept;

    /** What follows from the density control and from the settings alone, worked out again only
        when they move. */
    struct Controls
    {
        struct Settings
        {
            double presence, brilliance;
            int codec;

            bool operator== (const Settings& o) const noexcept { return presence == o.presence && brilliance == o.brilliance && codec == o.codec; }
        };

        double density = std::numeric_limits<double>::quiet_NaN(); // matches no sample's density at first
        double drive = 0.0; // bandDriveGainFor the density
        double bassScale = 0.0; // the low bands' line scale: the drive with its own gain and trim
        Settings settings { std::numeric_limits<double>::quiet_NaN(), 0.0, 0 }; // matches no sample's settings at first
        LaneQuadValues highAndBrillianceFactors { { 1.0, 1.0, 1.0, 1.0 } }; // the bright codec's lift and the trim of the brilliance band, in its lanes
        LaneQuadValues midAndPresenceMixWeights {}; // the mid band's weight, the presence band's with the presence mix gain
        double highMixWeight = 0.0;                 // the high band's weight with the presence mix gain
        double brillianceMixScale = 0.0;            // the brilliance band's weight with the presence mix gain, the setting and the bright codec's lift
    };

    inline const Controls& controlsFor (const ChainSignals& s, const EngineInputs& inputs) noexcept;

    State state;
    Controls controls;
    BandCompressorPair midAndPresenceCompressors { midSettings, presenceSettings };
    BandCompressorPair highAndBrillianceCompressors { highSettings, brillianceSettings };
};
} // namespace tessaline
