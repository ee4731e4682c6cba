#pragma once

#include <type_traits>

#include "engine/ChainSignals.h"
#include "engine/blocks/lanes/LaneQuad.h"
#include "engine/stages/BandLevelControls.h"

namespace tessaline
{
namespace bandLevelControlGainDetail
{
    constexpr double gainStepRate = 0.5; // per sample: half the way each sample, a time constant of about 0.03 ms
    // In every lane, read from memory by the wide form.
    constexpr LevelControlBank::BandValues gainStepRates { gainStepRate, gainStepRate, gainStepRate, gainStepRate };
} // namespace bandLevelControlGainDetail

/** The gain step of the four per-band level controls, turning gate values and detector
    state into the gain reductions GR. */
struct BandLevelControlGain
{
    static constexpr bool runsInQuads = true;

    /** Nothing of its own: the controls keep their state and are reset with the model. */
    struct State
    {
    };

    void initialise() noexcept;
    void endOfSample (const ChainSignals&, const StageContext&) noexcept {}

    /** One sample, in the chain's four-lane type Quad. */
    template <typename Quad>
    void run (ChainSignals& s, const StageContext& context, BandLevelControls& levelControls) noexcept
    {
        using namespace bandLevelControlGainDetail;
        LevelControlBank::GainStepOutput out;
        levelControls.bank.gainStep<Quad> (gainStepRates, context.inputs.gateToZero, s.gateValue, s.densityControl, out);

        for (std::size_t band = 0; band < BandLevelControls::numBands; ++band)
        {
            s.gainReduction[band] = { out.gainReduction[0][band], out.gainReduction[1][band] };
            s.levelControlActivity[band] = { out.activity[0][band], out.activity[1][band] };
        }
    }

    State state;
};
} // namespace tessaline
