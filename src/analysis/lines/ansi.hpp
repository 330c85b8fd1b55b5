// Removing ANSI escape sequences (colours, cursor moves, titles) from raw client logs.
#pragma once

#include <array>
#include <cstddef>

#include "analysis/vector/finder.hpp"

namespace braxmore {

/// Where the removal stands between two blocks: a sequence may run on into the next one.
enum class ansi_state : unsigned char { text, escape, control_sequence, operating_command, operating_command_escape };

/// Removes, in place, the escape sequences of `size` bytes: CSI (ESC [ up to a final byte
/// 0x40-0x7E), OSC (ESC ] up to BEL or ESC \) and ESC with any other one byte. A line feed
/// ends any sequence and stays. Returns the bytes left; `state` carries on to the next block.
std::size_t strip_ansi(ansi_state& state, char* data, std::size_t size);

/// strip_ansi with `windows` for the windows of text (null: byte by byte and eight bytes at a
/// time only), for tests that hold both ways equal.
std::size_t strip_ansi_with(colour_window_stripper windows, ansi_state& state, char* data, std::size_t size);

}  // namespace braxmore
