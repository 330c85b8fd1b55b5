// One-line messages for standard error, put together in fixed storage. Every name that comes
// from outside (a file name, a typed option) goes in quoted with its control bytes escaped, so
// a message is always exactly one line and never drives the terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

    /// Appends `value` in decimal.
    message_builder& add_number(std::uint64_t value);

    /// Appends `text` with its control bytes escaped as add_quoted escapes them, but without quotes
    /// and with backslashes as they stand: a capture line made visible.
    message_builder& add_visible(std::string_view text);

    /// Ends the message with a line end, in place of its last byte when it is full.
    message_builder& end_line();

    /// The message so far.
    std::string_view text() const { return {room.data(), length}; }

  private:
    message_builder& add_escaped(std::string_view text, bool backslash_too);
};

/// Room for one message: two of the longest names with every byte escaped, and the words
/// around them.
inline constexpr std::size_t message_size = 40 * 1024;

/// Writes a built message line to standard error, with its line end.
void write_message(message_builder& text);

/// Says one message line on standard error: "braxmore: ", then what `build` adds to the
/// message_builder it is handed, then the line end. Each message is built in storage of its own.
template <typename Build>
void say_error(Build&& build) {
    std::array<char, message_size> storage;
    message_builder text(storage);
    text.add("braxmore: ");
    build(text);
    write_message(text);
}

/// Says a warning: "braxmore: warning: ", then what `build` adds.
template <typename Build>
void say_warning(Build&& build) {
    say_error([&](message_builder& text) {
        text.add("warning: ");
        build(text);
    });
}

/// Says "braxmore: cannot <doing> <what> '<name>': <reason>" on standard error; the reason is the
/// system's for its last failure unless given.
void say_cannot(std::string_view doing, std::string_view what, const char* name, const char* reason = nullptr);

/// Says "braxmore: could not write standard output: <reason>" on standard error.
void say_output_failed(const char* reason);

/// The name of an action kind in messages and explanations ("missed backstab").
std::string_view kind_name(int kind);

}  // namespace braxmore
