#include "sys/escape.hpp"

namespace braxmore {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// Writes "\xNN" for `byte` at `out`; returns the bytes written.
std::size_t hex_escape(unsigned char byte, char* out) {
    out[0] = '\\';
    out[1] = 'x';
    out[2] = hex_digits[byte >> 4];
    out[3] = hex_digits[byte & 0x0F];
    return 4;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the byte there starts none.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || text.size() - at < length) return 0;
    for (std::size_t next = 1; next < length; ++next) {
        if (!is_continuation(static_cast<unsigned char>(text[at + next]))) return 0;
    }
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F) ||
        (lead == 0xED && second > 0x9F)) {
        return 0;  // overlong, past U+10FFFF, or a surrogate
    }
    return length;
}

}  // namespace

std::string_view escape_at(std::string_view text, std::size_t at, bool backslash_too, escape_room& room,
                           std::size_t& taken) {
    const auto byte = static_cast<unsigned char>(text[at]);
    taken = 1;
    switch (byte) {
        case '\\': return backslash_too ? "\\\\" : "";
        case '\n': return "\\n";
        case '\t': return "\\t";
        case '\r': return "\\r";
        default: break;
    }
    if (byte < 0x20 || byte == 0x7F) return {room.bytes, hex_escape(byte, room.bytes)};
    if (byte < 0x80) return {};
    const std::size_t length = utf8_length(text, at);
    if (length == 0) {  // a byte of no sequence: a C1 control as Latin-1 reads it is escaped
        return byte <= 0x9F ? std::string_view{room.bytes, hex_escape(byte, room.bytes)} : std::string_view{};
    }
    taken = length;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (byte == 0xC2 && second <= 0x9F) {  // U+0080-U+009F
        hex_escape(byte, room.bytes);
        hex_escape(second, room.bytes + 4);
        return {room.bytes, 8};
    }
    return {};
}

}  // namespace braxmore
