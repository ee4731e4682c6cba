#pragma once

// The editor's fixed palette, shared by the editor and the preset bar. Every colour is a
// compile-time ARGB constant; nothing is configurable at run time.

#include <cstdint>

namespace tessaline::palette
{
constexpr std::uint32_t accent = 0xfa3682d9;     // knob pointers, lit lamps, meter bars, the selected tab
constexpr std::uint32_t darkFill = 0xff2d2d2d;   // meter, bar and lamp backgrounds, menu background
constexpr std::uint32_t panel = 0xff13161a;      // ticked and highlighted menu rows, gain-reduction text
constexpr std::uint32_t buttonGrey = 0xff424242; // two-text buttons when off; the editor background
constexpr std::uint32_t textGrey = 0xffb9b9be;   // captions, value texts, scale ticks and labels
constexpr std::uint32_t frameGrey = 0xff51575e;  // one-pixel frames of buttons, meters and lamps
constexpr std::uint32_t amber = 0xfffcb83f;      // a held value in the warning zone
constexpr std::uint32_t red = 0xffff0000;        // a held value over the limit
constexpr std::uint32_t freezeOff = 0xe1868686;  // freeze-slider pointer while the gate is not frozen
constexpr std::uint32_t white = 0xffffffff;      // About title words, gate-lamp captions
} // namespace tessaline::palette
