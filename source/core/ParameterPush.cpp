// The engine inputs, written from the parameter values: in full, changed-only every block, and
// from the message thread after construction and every state restore.

#include "core/ParameterPush.h"

#include <cmath>

#include "core/TessalineK7vAudioProcessor.h"

namespace tessaline
{
namespace
{
    constexpr float silenceFloorDecibels = -100.0f;
    constexpr float decibelsToExponent = 0.05f;
    constexpr float percent = 100.0f;
    constexpr float tenth = 0.1f;
    constexpr float intLimit = 2147483648.0f; // 2^31
} // namespace

double decibelsToGain (float decibels) noexcept
{
    if (! (decibels > silenceFloorDecibels))
        return 0.0;

    return (double) std::pow (10.0f, decibelsToExponent * decibels);
}

double percentToFraction (float value) noexcept { return (double) (value / percent); }

int truncateToWhole (float value) noexcept
{
    if (! (value > -intLimit && value < intLimit))
        return 0;

    return (int) value;
}

double switchOnOff (float value) noexcept { return value != 0.0f ? 1.0 : 0.0; }

double tenthOf (float value) noexcept { return (double) (value * tenth); }
} // namespace tessaline

using namespace tessaline;

ParameterSnapshot TessalineK7vAudioProcessor::readParameterSnapshot() const noexcept
{
    const auto raw = [this] (int index) { return rawParameterValues[(size_t) index]->load(); };

    ParameterSnapshot s;
    s.drive = raw (driveIndex);
    s.freezeGateThreshold = raw (freezeGateThresholdIndex);
    s.density = raw (densityIndex);
    s.detail = raw (detailIndex);
    s.lows = raw (lowsIndex);
    s.highs = raw (highsIndex);
    s.tessalineBass = raw (tessalineBassIndex);
    s.gateToZero = raw (gateToZeroIndex);
    s.lufsTarget = raw (lufsTargetIndex);
    s.lufsDrive = raw (lufsDriveIndex);
    s.aesLoudnessMode = raw (aesLoudnessModeIndex);
    s.sixtySecondWindow = raw (sixtySecondWindowIndex);
    s.truePeak = raw (truePeakIndex);
    s.masterOut = raw (masterOutIndex);
    s.bypassed = bypassed.load();
    s.codec = truncateToWhole (raw (codecIndex));
    s.brilliance = raw (brillianceIndex);
    s.presence = raw (presenceIndex);
    s.ituCompliance = raw (ituComplianceIndex);
    s.bassTightness = raw (bassTightnessIndex);
    s.monoBass = raw (monoBassIndex);
    return s;
}

void TessalineK7vAudioProcessor::setWetProportionFromBypass (bool bypass) noexcept
{
    dryWetMixer.setWetMixProportion (bypass ? 0.0f : 1.0f);
}

void TessalineK7vAudioProcessor::pushAllParameters() noexcept
{
    const auto s = readParameterSnapshot();
    auto& p = engine.getParameters();

    p.gateToZero.store (s.gateToZero);
    p.driveGain.store (decibelsToGain (s.drive));
    p.density.store (percentToFraction (s.density));
    p.detail.store (percentToFraction (s.detail));
    p.lowsGain.store (decibelsToGain (s.lows));
    p.highsGain.store (decibelsToGain (s.highs));
    p.freezeGateThresholdGain.store (decibelsToGain (s.freezeGateThreshold));
    p.masterOutGain.store (decibelsToGain (s.masterOut));
    p.lufsTargetGain.store (decibelsToGain (s.lufsTarget));
    p.truePeakGain.store (decibelsToGain (s.truePeak));
    p.tessalineBass.store (s.tessalineBass);
    p.lufsDriveGain.store (decibelsToGain (s.lufsDrive));
    p.aesLoudnessMode.store (s.aesLoudnessMode);
    p.sixtySecondWindow.store (s.sixtySecondWindow);
    p.codec.store ((double) s.codec);
    p.monoBass.store (switchOnOff (s.monoBass));
    p.brillianceGain.store (decibelsToGain (s.brilliance));
    p.presenceGain.store (decibelsToGain (s.presence));
    p.ituCompliance.store (percentToFraction (s.ituCompliance));
    p.bassTightness.store (tenthOf (s.bassTightness));

    setWetProportionFromBypass (s.bypassed);
    parameterSnapshot = s;
}

void TessalineK7vAudioProcessor::pushChangedParameters() noexcept
{
    const auto s = readParameterSnapshot();
    const auto& last = parameterSnapshot;
    auto& p = engine.getParameters();

    if (s.drive != last.drive)
        p.driveGain.store (decibelsToGain (s.drive));
    if (s.freezeGateThreshold != last.freezeGateThreshold)
        p.freezeGateThresholdGain.store (decibelsToGain (s.freezeGateThreshold));
    if (s.lows != last.lows)
        p.lowsGain.store (decibelsToGain (s.lows));
    if (s.highs != last.highs)
        p.highsGain.store (decibelsToGain (s.highs));
    if (s.lufsTarget != last.lufsTarget)
        p.lufsTargetGain.store (decibelsToGain (s.lufsTarget));
    if (s.lufsDrive != last.lufsDrive)
        p.lufsDriveGain.store (decibelsToGain (s.lufsDrive));
    if (s.truePeak != last.truePeak)
        p.truePeakGain.store (decibelsToGain (s.truePeak));
    if (s.masterOut != last.masterOut)
        p.masterOutGain.store (decibelsToGain (s.masterOut));
    if (s.codec != last.codec)
        p.codec.store ((double) s.codec);
    if (s.monoBass != last.monoBass)
        p.monoBass.store (switchOnOff (s.monoBass));
    if (s.brilliance != last.brilliance)
        p.brillianceGain.store (decibelsToGain (s.brilliance));
    if (s.presence != last.presence)
        p.presenceGain.store (decibelsToGain (s.presence));
    if (s.bassTightness != last.bassTightness)
        p.bassTightness.store (tenthOf (s.bassTightness));
    if (s.ituCompliance != last.ituCompliance)
        p.ituCompliance.store (percentToFraction (s.ituCompliance));

    p.density.store (percentToFraction (s.density));
    p.detail.store (percentToFraction (s.detail));
    p.tessalineBass.store (s.tessalineBass);
    p.gateToZero.store (s.gateToZero);
    p.aesLoudnessMode.store (s.aesLoudnessMode);
    p.sixtySecondWindow.store (s.sixtySecondWindow);

    setWetProportionFromBypass (s.bypassed);
    parameterSnapshot = s;
}

void TessalineK7vAudioProcessor::applyStateToEngine() noexcept
{
    // "CODEC" and "Mono Bass" are left to the next block's push, which rewrites them when
    // they differ from what was pushed last.
    const auto raw = [this] (int index) { return rawParameterValues[(size_t) index]->load(); };
    auto& p = engine.getParameters();

    p.driveGain.store (decibelsToGain (raw (driveIndex)));
    p.freezeGateThresholdGain.store (decibelsToGain (raw (freezeGateThresholdIndex)));
    p.density.store (percentToFraction (raw (densityIndex)));
    p.detail.store (percentToFraction (raw (detailIndex)));
    p.lowsGain.store (decibelsToGain (raw (lowsIndex)));
    p.highsGain.store (decibelsToGain (raw (highsIndex)));
    p.tessalineBass.store (raw (tessalineBassIndex));
    p.gateToZero.store (raw (gateToZeroIndex));
    p.lufsTargetGain.store (decibelsToGain (raw (lufsTargetIndex)));
    p.lufsDriveGain.store (decibelsToGain (raw (lufsDriveIndex)));
    p.aesLoudnessMode.store (raw (aesLoudnessModeIndex));
    p.sixtySecondWindow.store (raw (sixtySecondWindowIndex));
    p.truePeakGain.store (decibelsToGain (raw (truePeakIndex)));
    p.brillianceGain.store (decibelsToGain (raw (brillianceIndex)));
    p.presenceGain.store (decibelsToGain (raw (presenceIndex)));
    p.ituCompliance.store (percentToFraction (raw (ituComplianceIndex)));
    p.bassTightness.store (tenthOf (raw (bassTightnessIndex)));
    p.masterOutGain.store (decibelsToGain (raw (masterOutIndex)));
}
