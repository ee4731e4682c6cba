#pragma once

// The fixed filters that more than one stage runs, each written once. All are bilinear designs at the
// model rate (48 kHz); each stage names the ones it runs here rather than keeping its own copy, so a
// change to one of them reaches every stage that runs it. A filter that only one stage runs stays in
// that stage's header.

#include "engine/blocks/filters/DirectFormSection.h"
#include "engine/blocks/filters/OnePoleSection.h"

namespace tessaline
{
// One-pole low-passes with unity gain at DC: the level and control smoothers, named for their corner
// frequency. A corner f is a time constant of 1 / (2 pi f): 0.2 Hz is about 800 ms, 2 Hz 80 ms,
// 20 Hz 8 ms, 500 Hz 0.3 ms.
inline constexpr OnePoleCoefficients smoother0_2Hz { 1.30897980456494e-05, 0.999973820403909 };
inline constexpr OnePoleCoefficients smoother1Hz { 6.544556364111284e-05, 0.9998691088727178 };
inline constexpr OnePoleCoefficients smoother2Hz { 0.00013088256215979698, 0.9997382348756805 };
inline constexpr OnePoleCoefficients smoother3Hz { 0.00019631099779788275, 0.9996073780044044 };
inline constexpr OnePoleCoefficients smoother4Hz { 0.00026173087279646694, 0.999476538254407 };
inline constexpr OnePoleCoefficients smoother5Hz { 0.000327142189395913, 0.999345715621208 };
inline constexpr OnePoleCoefficients smoother8Hz { 0.00052332481119207546, 0.9989533503776158 };
inline constexpr OnePoleCoefficients smoother10Hz { 0.000654070474767538, 0.998691859050465 };
inline constexpr OnePoleCoefficients smoother20Hz { 0.0013072864516988417, 0.9973854270966023 };
inline constexpr OnePoleCoefficients smoother500Hz { 0.031698896003969315, 0.9366022079920615 };

// One-pole high-passes with unity gain at the top of the band.
inline constexpr OnePoleCoefficients highPass50Hz { 0.9967381703212959, 0.9934763406425917 };
inline constexpr OnePoleCoefficients highPass100Hz { 0.993497481340776, 0.986994962681551 };
inline constexpr OnePoleCoefficients highPass10kHz { 0.5658262487936979, 0.13165249758739586 };

// Second-order Butterworth sections (half power at the corner).
inline constexpr auto butterworthHighPass100Hz = DirectFormCoefficients::highPass (0.990786697940427, -1.98148850914457, 0.981658282617134);
inline constexpr auto butterworthHighPass170Hz = DirectFormCoefficients::highPass (0.984387933782528, -1.96853211609978, 0.96901961903033);
inline constexpr auto butterworthHighPass350Hz = DirectFormCoefficients::highPass (0.9681229787301855, -1.9352295547066953, 0.9372623602140466);
inline constexpr auto butterworthLowPass150Hz = DirectFormCoefficients::lowPass (9.5060029449229054e-05, -1.9722337291952663, 0.972613969313063);
} // namespace tessaline
