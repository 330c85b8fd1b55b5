/*
 * Messages grow in storage the caller lends. Escaped, quoted and numeric text all pass through
 * add, which cuts what does not fit and keeps a terminator after the last byte. write_message ends
 * the line before sending it to standard error, so a cut message still ends in a line feed.
 */
#include "run/message.hpp"

#include <array>
#include <charconv>

#include "sys/escape.hpp"
#include "sys/platform.hpp"

namespace braxmore {

message_builder::message_builder(std::span<char> storage) : room(storage) { room[0] = 0; }

message_builder& message_builder::add(std::string_view text) {
    // One byte stays set aside for the terminator: with 8 bytes of room and 5 used, 2 are free, so
    // "abc" adds "ab".
    const std::size_t free = room.size() - 1 - length;
    const std::size_t taken = text.size() < free ? text.size() : free;
    text.copy(room.data() + length, taken);
    length += taken;
    room[length] = 0;
    return *this;
}

message_builder& message_builder::add_escaped(std::string_view text, bool backslash_too) {
    std::size_t plain = 0;  // bytes from here that stand as they are
    for (std::size_t at = 0; at < text.size();) {
        escape_room room;
        std::size_t taken = 1;
        const std::string_view escape = escape_at(text, at, backslash_too, room, taken);
        if (!escape.empty()) {
            // The plain bytes before an escape go in as one piece, which keeps the order; what
            // follows the last escape is added after the loop.
            add(text.substr(plain, at - plain));
            add(escape);
            plain = at + taken;
        }
        at += taken;
    }
    return add(text.substr(plain));
}

message_builder& message_builder::add_number(std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so the conversion always fits.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return add(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

message_builder& message_builder::add_quoted(std::string_view name) {
    return add("'").add_escaped(name, true).add("'");
}

message_builder& message_builder::add_visible(std::string_view text) { return add_escaped(text, false); }

void write_message(message_builder& text) { platform::write_standard_error(text.end_line().room.data()); }

void say_cannot(std::string_view doing, std::string_view what, const char* name, const char* reason) {
    say_error([&](message_builder& text) {
        text.add("cannot ").add(doing).add(" ").add(what).add(" ").add_quoted(name).add(": ");
        text.add(reason != nullptr ? reason : platform::failure_reason());
    });
}

void say_output_failed(const char* reason) {
    say_error([&](message_builder& text) { text.add("could not write standard output: ").add(reason); });
}

std::string_view kind_name(int kind) {
    constexpr std::array<std::string_view, 5> names = {"miss", "hit", "crit", "backstab", "missed backstab"};
    return kind >= 0 && kind < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(kind)] : "?";
}

message_builder& message_builder::end_line() {
    // A full message gives up its last byte: with 8 bytes of room, length 7 drops to 6, leaving
    // space for the line feed and the terminator.
    if (length + 1 == room.size() && length > 0) --length;
    return add("\n");
}

}  // namespace braxmore
