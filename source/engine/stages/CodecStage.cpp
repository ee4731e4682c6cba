/*
 * Sets up and releases the codec stage's embedded filter objects. initialise clears the reset
 * state, designs the weighting shelf, the two peaks and the detector crossover from the stage's
 * constants, and copies their sections into the forms the per-sample step runs. The filters that
 * run on across initialise keep their values, with only non-finite ones cleared. release only
 * marks the embedded objects released.
 */
#include "engine/stages/CodecStage.h"

#include "engine/blocks/utilities/NonFiniteStates.h"

namespace tessaline
{
void CodecStage::initialise() noexcept
{
    using namespace codecStageDetail;

    state = {};

    weightingShelf.setUp (ShelvingFilter::highShelf, shelfGainDb, shelfSlope, shelfCutoffHz);
    presencePeak.setUp (ParametricEqFilter::Kind::full, presencePeakHz, presencePeakBandwidthHz, presencePeakGainDb);
    airPeak.setUp (ParametricEqFilter::Kind::full, airPeakHz, airPeakBandwidthHz, airPeakGainDb);
    detectorBands.setUp ({ detectorCrossoverLowHz, detectorCrossoverHighHz }, { detectorCrossoverOrder, detectorCrossoverOrder });
    // Needs the crossover's design, so it must follow detectorBands.setUp.
    detectorSplit.setUp (detectorBands.getDesign().sections);

    using Weighting = UnitLeadTransposedSectionLanes<LanePair>::Coefficients;
    // The three weighting sections' gains are read only after their set-up, and their product is
    // folded into the 350 Hz high-pass gain, together with the input gain of 2 and the scale of
    // 0.0025.
    const auto weightingGain = Weighting::gainOf (weightingShelf.getSection()) * Weighting::gainOf (presencePeak.getSection())
                             * Weighting::gainOf (airPeak.getSection());
    sections.levelAndWeightingHighPass = DirectFormSectionLanes<LaneQuad>::Coefficients::sideBySide (
        butterworthHighPass170Hz, withGain (butterworthHighPass350Hz, weightingInputGain * weightingScale * weightingGain));
    // Each section is taken with a unit lead, its gain already counted in the high-pass.
    sections.weightingShelf = Weighting::of (weightingShelf.getSection());
    sections.presencePeak = Weighting::of (presencePeak.getSection());
    sections.airPeak = Weighting::of (airPeak.getSection());

    auto& f = running;
    // These are not reset by state = {}, so only values that have gone non-finite are cleared.
    clearNonFiniteStates (f.tiltHighPass, f.levelAndWeightingHighPass, f.emphasisHighPassT, f.emphasisHighPassV,
                          f.ellipticLowPass, f.detectorHighPasses, f.bandLowPass, f.peakSmoother, f.detectorHighPass,
                          envelopeSmoother);
}

void CodecStage::release() noexcept
{
    weightingShelf.release();
    presencePeak.release();
    airPeak.release();
    detectorBands.release();
}

} // namespace tessaline
