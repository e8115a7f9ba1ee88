#pragma once

#include <cstdint>
#include <span>

namespace launcher {

// The brand mark at 32x32, 8-bit RGBA row by row from the top; converted from icons/32x32.png
// when the program is built.
std::span<const std::uint8_t> window_icon_rgba();

}  // namespace launcher
