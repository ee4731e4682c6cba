#pragma once

#include "engine/TunableParameters.h"

namespace tessaline
{
/** The model's own copy of the 21 engine inputs, taken once at the start of every step so that every
    stage of one sample sees the same values. The chain reads only this copy, never the shared record.
    The defaults are the record's initial values, which lets a stage run on its own in a test. */
struct EngineInputs
{
    double gateToZero = 1.0;
    double driveGain = 15.0;
    double density = 0.23;
    double detail = 0.81;
    double lowsGain = 1.0;
    double highsGain = 1.0;
    double freezeGateThresholdGain = 0.00891;
    double masterOutGain = 1.0;
    double lufsTargetGain = 0.316228;
    double truePeakGain = 0.891251;
    double tessalineBass = 0.0;
    double lufsDriveGain = 0.8;
    double aesLoudnessMode = 0.0; // copied in, read by no stage
    double sixtySecondWindow = 1.0;
    double codec = 0.0;
    double monoBass = 1.0;
    double brillianceGain = 1.0;
    double reservedInput = 1.0;
    double presenceGain = 1.0;
    double ituCompliance = 1.0;
    double bassTightness = 0.85;

    /** Copies every field of the record, in record order, each times 1.0. */
    void copyFrom (const TunableParameters& record) noexcept
    {
        constexpr double unity = 1.0;

        gateToZero = record.gateToZero.load() * unity;
        driveGain = record.driveGain.load() * unity;
        density = record.density.load() * unity;
        detail = record.detail.load() * unity;
        lowsGain = record.lowsGain.load() * unity;
        highsGain = record.highsGain.load() * unity;
        freezeGateThresholdGain = record.freezeGateThresholdGain.load() * unity;
        masterOutGain = record.masterOutGain.load() * unity;
        lufsTargetGain = record.lufsTargetGain.load() * unity;
        truePeakGain = record.truePeakGain.load() * unity;
        tessalineBass = record.tessalineBass.load() * unity;
        lufsDriveGain = record.lufsDriveGain.load() * unity;
        aesLoudnessMode = record.aesLoudnessMode.load() * unity;
        sixtySecondWindow = record.sixtySecondWindow.load() * unity;
        codec = record.codec.load() * unity;
        monoBass = record.monoBass.load() * unity;
        brillianceGain = record.brillianceGain.load() * unity;
        reservedInput = record.reservedInput.load() * unity;
        presenceGain = record.presenceGain.load() * unity;
        ituCompliance = record.ituCompliance.load() * unity;
        bassTightness = record.bassTightness.load() * unity;
    }
};
} // namespace tessaline
