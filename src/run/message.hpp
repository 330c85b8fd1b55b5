// One-line messages for standard error, put together in fixed storage. Every name that comes
// from outside (a file name, a typed option) goes in quoted with its control bytes escaped, so
// a message is always exactly one line and never drives the terminal.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace braxmore {

/// A message under construction in `room`, always terminated; what does not fit is cut off.
struct message_builder {
    std::span<char> room;
    std::size_t length = 0;

    /// Starts an empty message in `storage`, which holds at least one byte.
    explicit message_builder(std::span<char> storage);

    /// Appends `text` as it stands.
    message_builder& add(std::string_view text);

    /// Appends `name` between single quotes: a backslash as `\\`, a line feed, tab or carriage
    /// return as `\n`, `\t`, `\r`, any other control byte as `\x` and two hex digits.
    message_builder& add_quoted(std::string_view name);

    /// Ends the message with a line end, in place of its last byte when it is full.
    message_builder& end_line();

    /// The message so far.
    std::string_view text() const { return {room.data(), length}; }
};

}  // namespace braxmore
