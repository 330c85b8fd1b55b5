// The bytes the text-file rule gives a meaning: every file and answer is read by them.
#pragma once

#include <cstddef>
#include <string_view>

namespace braxmore {

/// Ends a line.
inline constexpr char line_feed = 10;

/// Dropped wherever it stands, so CR LF and LF line ends read alike.
inline constexpr char carriage_return = 13;

/// Ctrl-Z: ends the data; neither it nor anything after it is read.
inline constexpr char data_end_byte = 26;

/// ESC: starts an escape sequence (a colour, say), which --strip-ansi removes.
inline constexpr char escape_byte = 27;

/// Bytes at a file's start that tell whether it is UTF-16.
inline constexpr std::size_t utf16_sample_size = 64;

/// Whether a file that begins with `start` is UTF-16: a UTF-16 byte-order mark, or (text in a
/// Western script) a zero byte at every odd or at every even place of its first 64 bytes, at
/// least four of them.
constexpr bool starts_as_utf16(std::string_view start) {
    if (start.starts_with("\xff\xfe") || start.starts_with("\xfe\xff")) return true;
    if (start.size() > utf16_sample_size) start = start.substr(0, utf16_sample_size);
    for (std::size_t first : {std::size_t{0}, std::size_t{1}}) {
        std::size_t zeros = 0;
        bool every = true;
        for (std::size_t at = first; at < start.size(); at += 2) {
            every = every && start[at] == 0;
            ++zeros;
        }
        if (every && zeros >= 4) return true;
    }
    return false;
}

}  // namespace braxmore
