#pragma once

// The engine's 21 inputs, listed once. TunableParameters, EngineInputs, the parameter push, the
// pushed-value snapshot and the tests are all generated from or walk this list, so an input is
// added, renamed or re-converted here and nowhere else.

#include <array>
#include <cstddef>

namespace tessaline
{
/** How the push turns a parameter's raw value into the engine's unit. */
enum class InputConversion
{
    switchAsIs,        // the raw 0 or 1, widened
    decibelsToGain,    // 10^(0.05 dB) in single precision; 0 at -100 dB or below
    percentToFraction, // value / 100 in single precision
    wholeNumber,       // truncated toward zero (when the snapshot is read)
    switchOnOff,       // 1.0 unless the value is 0
    tenth,             // value times the single-precision 0.1
    none               // no parameter feeds it
};

/** When the block push writes an input. */
enum class InputPush
{
    everyBlock, // rewritten by every block push
    onChange,   // written only when the raw value differs from the one pushed last
    never       // stays at its initial value
};

// X (index, field, initial value, feeding parameter, conversion, block push, written by a state restore)
// "CODEC" and "Mono Bass" are left out of a state restore: the next block's push supplies them when
// they differ from what was pushed last.
#define TESSALINE_ENGINE_INPUTS(X)                                                                       \
    X (0, gateToZero, 1.0, "Gate to Zero", switchAsIs, everyBlock, true)                                 \
    X (1, driveGain, 15.0, "Drive", decibelsToGain, onChange, true)                                      \
    X (2, density, 0.23, "Density", percentToFraction, everyBlock, true)                                 \
    X (3, detail, 0.81, "Detail", percentToFraction, everyBlock, true)                                   \
    X (4, lowsGain, 1.0, "Lows", decibelsToGain, onChange, true)                                         \
    X (5, highsGain, 1.0, "Highs", decibelsToGain, onChange, true)                                       \
    X (6, freezeGateThresholdGain, 0.00891, "Freeze Gate Threshold", decibelsToGain, onChange, true)     \
    X (7, masterOutGain, 1.0, "Master Out", decibelsToGain, onChange, true)                              \
    X (8, lufsTargetGain, 0.316228, "LUFS Target", decibelsToGain, onChange, true)                       \
    X (9, truePeakGain, 0.891251, "True Peak dBFS", decibelsToGain, onChange, true)                      \
    X (10, tessalineBass, 0.0, "Tessaline Bass", switchAsIs, everyBlock, true)                           \
    X (11, lufsDriveGain, 0.8, "LUFS Drive", decibelsToGain, onChange, true)                             \
    X (12, aesLoudnessMode, 0.0, "AES Loudness Mode", switchAsIs, everyBlock, true)                      \
    X (13, sixtySecondWindow, 1.0, "60 second Window", switchAsIs, everyBlock, true)                      \
    X (14, codec, 0.0, "CODEC", wholeNumber, onChange, false)                                            \
    X (15, monoBass, 1.0, "Mono Bass", switchOnOff, onChange, false)                                     \
    X (16, brillianceGain, 1.0, "Brilliance", decibelsToGain, onChange, true)                            \
    X (17, reservedInput, 1.0, nullptr, none, never, false)                                              \
    X (18, presenceGain, 1.0, "Presence", decibelsToGain, onChange, true)                                \
    X (19, ituCompliance, 1.0, "ITU Compliance", percentToFraction, onChange, true)                      \
    X (20, bassTightness, 0.85, "Bass Tightness", tenth, onChange, true)

#define TESSALINE_COUNT_INPUT(index, field, initial, feed, conversion, push, restored) +1
constexpr std::size_t numEngineInputs = 0 TESSALINE_ENGINE_INPUTS (TESSALINE_COUNT_INPUT);
#undef TESSALINE_COUNT_INPUT

/** One row of the table, without the field itself (TunableParameters and EngineInputs give
    index-based access to it). */
struct EngineInputRow
{
    std::size_t index;
    const char* field;
    double initial;
    const char* feed; // the parameter's identifier; nullptr when no parameter feeds the input
    InputConversion conversion;
    InputPush push;
    bool writtenByStateRestore;
};

#define TESSALINE_INPUT_ROW(index, field, initial, feed, conversion, push, restored) \
    EngineInputRow { index, #field, initial, feed, InputConversion::conversion, InputPush::push, restored },
constexpr std::array<EngineInputRow, numEngineInputs> engineInputTable { { TESSALINE_ENGINE_INPUTS (TESSALINE_INPUT_ROW) } };
#undef TESSALINE_INPUT_ROW

namespace detail
{
    constexpr bool rowsAreInIndexOrder() noexcept
    {
        for (std::size_t i = 0; i < engineInputTable.size(); ++i)
            if (engineInputTable[i].index != i)
                return false;
        return true;
    }
} // namespace detail

static_assert (numEngineInputs == 21);
static_assert (detail::rowsAreInIndexOrder(), "the index column must count 0, 1, 2 ...");
} // namespace tessaline
