#include "analysis/ansi.hpp"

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

std::size_t strip_ansi(ansi_state& state, char* data, std::size_t size) {
    std::size_t kept = 0;
    std::size_t at = 0;
    while (at < size) {
        if (state == ansi_state::text) {
            // Most of a log is plain text: copy it up to the next escape at once.
            const char* found = static_cast<char*>(std::memchr(data + at, escape_byte, size - at));
            std::size_t plain = found == nullptr ? size - at : static_cast<std::size_t>(found - (data + at));
            if (kept != at) std::memmove(data + kept, data + at, plain);
            kept += plain;
            at += plain;
            if (at < size) {
                state = ansi_state::escape;
                ++at;
            }
            continue;
        }
        const char byte = data[at++];
        if (byte == line_feed) {  // a sequence never runs past its line
            state = ansi_state::text;
            data[kept++] = byte;
            continue;
        }
        state = after(state, byte);
    }
    return kept;
}

}  // namespace braxmore
