#include "analysis/lines/ansi.hpp"

#include "analysis/vector/finder.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "sys/textbytes.hpp"

namespace braxmore {
namespace {

constexpr char bell = 7;

// The state after `byte` inside a sequence, or text when the sequence ends with it.
ansi_state after(ansi_state state, char byte) {
    const auto value = static_cast<unsigned char>(byte);
    switch (state) {
        case ansi_state::escape:
            if (byte == '[') return ansi_state::control_sequence;
            if (byte == ']') return ansi_state::operating_command;
            return ansi_state::text;  // ESC and one byte
        case ansi_state::control_sequence:
            return value >= 0x40 && value <= 0x7E ? ansi_state::text : ansi_state::control_sequence;
        case ansi_state::operating_command:
            if (byte == bell) return ansi_state::text;
            return byte == escape_byte ? ansi_state::operating_command_escape : ansi_state::operating_command;
        case ansi_state::operating_command_escape:
            if (byte == '\\') return ansi_state::text;
            return byte == escape_byte ? ansi_state::operating_command_escape : ansi_state::operating_command;
        case ansi_state::text: break;
    }
    return ansi_state::text;
}

}  // namespace

namespace {

// Eight bytes at a time, in a plain 64-bit word: no instruction set of its own, the same on
// every processor, and no call per escape sequence.
constexpr std::uint64_t every_byte(unsigned char byte) { return 0x0101010101010101ULL * byte; }

// A word with the high bit set in each byte that is ESC, and possibly in bytes above the first
// such one (a borrow runs on): the lowest set bit always marks the first ESC.
std::uint64_t escape_bytes(std::uint64_t word) {
    const std::uint64_t zeros = word ^ every_byte(static_cast<unsigned char>(escape_byte));
    return (zeros - every_byte(1)) & ~zeros & every_byte(0x80);
}

// The index of the first ESC among the eight bytes that `escapes` marks (little-endian order).
std::size_t first_marked(std::uint64_t escapes) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(escapes)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(escapes)) / 8;
    }
}

// The text fast path: plain text moves down from data[at] to data[kept], eight bytes at a time,
// up to the next ESC or the end of the block. A whole word is stored only where it holds none:
// its bytes were read before the store, and the store ends at or before the end of what was
// read, so nothing unread is overwritten.
[[gnu::always_inline]] inline void move_plain_text(char* data, std::size_t size, std::size_t& at, std::size_t& kept) {
    while (at + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, data + at, 8);
        const std::uint64_t escapes = escape_bytes(word);
        if (escapes != 0) {
            // The bytes before the ESC move down; the whole word may be stored when it ends
            // before the ESC's next byte, which is still to be read.
            const std::size_t plain = first_marked(escapes);
            if (at - kept >= 8) {
                std::memcpy(data + kept, &word, 8);
            } else {
                for (std::size_t byte = 0; byte < plain; ++byte) data[kept + byte] = data[at + byte];
            }
            kept += plain;
            at += plain;
            return;
        }
        if (kept != at) std::memcpy(data + kept, &word, 8);
        kept += 8;
        at += 8;
    }
    while (at < size && data[at] != escape_byte) data[kept++] = data[at++];  // the last few bytes
}

// Whether the byte is where a control sequence's parameters stop: its final byte, or a line feed.
[[gnu::always_inline]] inline bool ends_parameters(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return (value >= 0x40 && value <= 0x7E) || value == line_feed;
}

// At an ESC: passes over the commonest sequence, a colour (ESC [ parameters final), when it ends
// in this block; false (nothing passed over) for any other, which the states take byte by byte.
[[gnu::always_inline]] inline bool pass_over_colour(const char* data, std::size_t size, std::size_t& at) {
    std::size_t end = at + 2;
    if (end > size || data[at + 1] != '[') return false;
    while (end < size && !ends_parameters(data[end])) ++end;
    if (end == size || data[end] == line_feed) return false;
    at = end + 1;
    return true;
}

// The removal by the rule, from data[at] (moved down to data[kept]) until `limit` at least: the
// text fast path while in text, the states of a sequence byte by byte otherwise.
void strip_from(ansi_state& carried_state, char* data, std::size_t size, std::size_t& at_start, std::size_t& kept_start,
                std::size_t limit) {
    // Locals: stores through `data` could alias the caller's state and places, which would
    // otherwise be reloaded after every byte stored.
    ansi_state state = carried_state;
    std::size_t kept = kept_start;
    std::size_t at = at_start;
    while (at < limit) {
        if (state == ansi_state::text) {
            move_plain_text(data, size, at, kept);
            if (at < size && !pass_over_colour(data, size, at)) {  // at an ESC
                state = ansi_state::escape;
                ++at;
            }
            continue;
        }
        if (state == ansi_state::control_sequence) {
            // The commonest sequence (a colour): its parameters are passed over in one loop.
            while (at < size && !ends_parameters(data[at])) ++at;
            if (at == size) break;
        }
        const char byte = data[at++];
        if (byte == line_feed) {  // a sequence never runs past its line
            state = ansi_state::text;
            data[kept++] = byte;
            continue;
        }
        state = after(state, byte);
    }
    carried_state = state;
    at_start = at;
    kept_start = kept;
}

}  // namespace

std::size_t strip_ansi_with(colour_window_stripper windows, ansi_state& state, char* data, std::size_t size) {
    std::size_t kept = 0;
    std::size_t at = 0;
    if (windows == nullptr) {
        strip_from(state, data, size, at, kept, size);
        return kept;
    }
    // Windows of text and colours go a vector at a time; where one holds anything else, the
    // rule takes the text up to the next sequence and that sequence, and the vector path is
    // tried again from there.
    while (at < size) {
        if (state == ansi_state::text) {
            windows(data, size, at, kept);
            if (at == size) break;
        }
        strip_from(state, data, size, at, kept, at + 1);
    }
    return kept;
}

std::size_t strip_ansi(ansi_state& state, char* data, std::size_t size) {
    return strip_ansi_with(chosen_kernels().colour_stripper, state, data, size);
}

}  // namespace braxmore
