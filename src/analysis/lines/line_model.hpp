// The line model: every decision about where a capture line ends and which of its bytes are
// matched, for both ways a rule set reads lines.
//
// Both read the same data: a UTF-8 byte-order mark at its start is passed over (an editor's
// mark, not text), a byte 26 ends it, a line feed ends a line. They differ in what a line is:
//   pieces       (a weapon file, "rules: classic"): what the line read of sys/linereader.hpp
//                takes; at most 254 characters a piece, its line feed counted as one, so a
//                longer line is several pieces; carriage returns dropped wherever they stand;
//                a zero byte ends the text of its piece. A clean line (neither but for a
//                carriage return right before its line feed) is cut into pieces in place.
//   whole lines  (pattern rules): a carriage return right before the line feed is dropped and
//                any other kept; the first 65,536 bytes of a longer line are matched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "sys/linereader.hpp"
#include "sys/textbytes.hpp"

namespace braxmore {

// --- Shared by both ---

/// The bytes of a UTF-8 byte-order mark at the start of `data`, or 0.
inline std::size_t byte_order_mark_length(std::string_view data) {
    constexpr std::string_view mark = "\xef\xbb\xbf";
    return data.starts_with(mark) ? mark.size() : 0;
}

/// The first byte 26 (the data's end) in [begin, end), or null.
inline const char* data_end_in(const char* begin, const char* end) {
    if (begin >= end) return nullptr;
    return static_cast<const char*>(std::memchr(begin, data_end_byte, static_cast<std::size_t>(end - begin)));
}

/// Cuts `size` bytes at `data` at their first byte 26; true when they held one.
inline bool cut_at_data_end(const char* data, std::size_t& size) {
    const char* data_end = data_end_in(data, data + size);
    if (data_end == nullptr) return false;
    size = static_cast<std::size_t>(data_end - data);
    return true;
}

/// The first line feed in [begin, end), or null.
inline const char* line_feed_in(const char* begin, const char* end) {
    if (begin >= end) return nullptr;
    return static_cast<const char*>(std::memchr(begin, line_feed, static_cast<std::size_t>(end - begin)));
}

/// The last line feed in [begin, end), or null: where a block's whole lines end.
const char* last_line_end(const char* begin, const char* end);

// --- Pieces ---

/// Characters a piece takes at most, its line feed counted.
inline constexpr std::size_t piece_characters = line_buffer_size - 1;

/// Bytes before the line feed of the longest line that is one piece.
inline constexpr std::size_t longest_whole_line = line_buffer_size - 2;

/// Whether the line in [begin, end) (`end` at its line feed) holds no carriage return and no
/// zero byte, but for a carriage return right before the line feed: its pieces can be cut in place.
inline bool is_clean_line(const char* begin, const char* end) {
    std::size_t length = static_cast<std::size_t>(end - begin);
    if (length > 0 && end[-1] == carriage_return) --length;
    return std::memchr(begin, carriage_return, length) == nullptr && std::memchr(begin, 0, length) == nullptr;
}

/// The text of a clean line in [begin, end): without the carriage return right before its line feed.
inline std::string_view clean_line_text(const char* begin, const char* end) {
    const auto length = static_cast<std::size_t>(end - begin);
    return std::string_view(begin, length > 0 && end[-1] == carriage_return ? length - 1 : length);
}

/// The pieces of a clean line of text `text`: every one but the last piece_characters long, the
/// last the rest (empty when the rest is just the line feed).
inline std::size_t piece_count(std::string_view text) { return text.size() / piece_characters + 1; }

/// Piece `index` of the clean line of text `text`.
inline std::string_view piece_of(std::string_view text, std::size_t index) {
    return text.substr(index * piece_characters,
                       index + 1 < piece_count(text) ? piece_characters : std::string_view::npos);
}

/// The first piece the line read makes of the line whose bytes before its line feed are `line`,
/// its text kept in `text`.
std::string_view first_piece_of(std::string_view line, line_buffer& text);

// --- Whole lines ---

/// Bytes of a line that pattern rules are matched on; the rest of a longer line is passed over.
inline constexpr std::size_t longest_matched_line = 65536;

/// The bytes of a line before its line feed, given the `length` bytes there and the last of them:
/// without a carriage return right before the line feed.
inline std::uint64_t whole_line_length(std::uint64_t length, char last) {
    return length > 0 && last == carriage_return ? length - 1 : length;
}

/// The text rules are matched on of the line of `length` bytes at `begin`, up to its line feed:
/// without a carriage return right before it, and its first longest_matched_line bytes when
/// longer (`cut` then true).
inline std::string_view matched_text(const char* begin, std::size_t length, bool& cut) {
    if (length > 0) length = static_cast<std::size_t>(whole_line_length(length, begin[length - 1]));
    cut = length > longest_matched_line;
    return std::string_view(begin, cut ? longest_matched_line : length);
}

/// The text rules are matched on of a last line, which no line feed ends: every byte of it, its
/// first longest_matched_line bytes when longer (`cut` then true).
inline std::string_view matched_last_text(const char* begin, std::size_t length, bool& cut) {
    cut = length > longest_matched_line;
    return std::string_view(begin, cut ? longest_matched_line : length);
}

}  // namespace braxmore
