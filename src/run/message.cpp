#include "run/message.hpp"

namespace braxmore {
namespace {

// The escape of one byte of a name, or empty when it stands as it is.
std::string_view escape_of(unsigned char byte, char (&hex)[4]) {
    switch (byte) {
        case '\\': return "\\\\";
        case '\n': return "\\n";
        case '\t': return "\\t";
        case '\r': return "\\r";
        default: break;
    }
    if (byte >= 0x20 && byte != 0x7F) return {};
    constexpr char digits[] = "0123456789abcdef";
    hex[0] = '\\';
    hex[1] = 'x';
    hex[2] = digits[byte >> 4];
    hex[3] = digits[byte & 0x0F];
    return {hex, 4};
}

}  // namespace

message_builder::message_builder(std::span<char> storage) : room(storage) { room[0] = 0; }

message_builder& message_builder::add(std::string_view text) {
    const std::size_t free = room.size() - 1 - length;
    const std::size_t taken = text.size() < free ? text.size() : free;
    text.copy(room.data() + length, taken);
    length += taken;
    room[length] = 0;
    return *this;
}

message_builder& message_builder::add_quoted(std::string_view name) {
    add("'");
    std::size_t plain = 0;  // bytes at the start of `name` that stand as they are
    for (std::size_t at = 0; at < name.size(); ++at) {
        char hex[4];
        std::string_view escape = escape_of(static_cast<unsigned char>(name[at]), hex);
        if (escape.empty()) continue;
        add(name.substr(plain, at - plain));
        add(escape);
        plain = at + 1;
    }
    add(name.substr(plain));
    return add("'");
}

message_builder& message_builder::end_line() {
    if (length + 1 == room.size() && length > 0) --length;
    return add("\n");
}

}  // namespace braxmore
