// The line read: one line of a file or of standard input under the text-file rule.
//
// Carriage returns are dropped wherever they stand, a line feed ends a line, a byte 26
// ends the data, and a zero byte ends the text of its line. A read takes at most
// limit-1 characters, its line end included; only a real line end is removed.
#pragma once

#include <array>
#include <cstddef>

#include "sys/platform.hpp"

namespace braxmore {

/// Size of the line buffer: 254 characters and a terminator.
inline constexpr std::size_t line_buffer_size = 255;

/// The line buffer every answer and file line passes through.
using line_buffer = std::array<char, line_buffer_size>;

/// Bytes of one open file or stream, read in blocks into fixed storage.
struct byte_source {
    platform::file_handle file;
    std::array<char, 16384> block{};
    std::size_t position = 0;
    std::size_t filled = 0;
    bool at_end = false;           // end of file or a byte 26 was met: nothing more is read
    bool failed = false;           // a read error was met
    bool interactive = false;      // a terminal: an end of input there is a key press, and ends nothing for good
    const char* memory = nullptr;  // when set, bytes come from here instead of the file
    std::size_t memory_left = 0;
};

/// What a line read yielded.
enum class read_status { line, none, failed };

/// The outcome of one line read.
struct line_read {
    read_status status = read_status::none;
    std::size_t length = 0;      // characters of text, up to the first zero byte
    bool took_line_end = false;  // false when the read stopped at the limit or at the end of the data
};

/// One line read in progress, fed bytes as they arrive.
struct piece_builder {
    std::size_t taken = 0;        // characters taken, carriage returns not counted, line end counted
    std::size_t text_length = 0;  // characters stored in the text
    bool text_ended = false;      // a zero byte ended the text
    bool took_line_end = false;
};

/// What feeding bytes to a piece_builder reached.
enum class feed_status { needs_more, complete, data_end };

/// Feeds bytes into `piece` and its text into `text` (capacity `limit`); `consumed` tells how many were used.
feed_status feed_piece(piece_builder& piece, const char* data, std::size_t size, char* text, std::size_t limit,
                       std::size_t& consumed);

/// Terminates the text of a piece that the end of the data completed.
void finish_piece(piece_builder& piece, char* text);

/// Opens a source over an open file.
void attach_source(byte_source& source, platform::file_handle file);

/// Opens a source over bytes held in memory, which must outlive it.
void attach_memory(byte_source& source, const char* data, std::size_t size);

/// Reads one line with limit `limit` (at most line_buffer_size) into `buffer`, terminated.
line_read read_line(byte_source& source, line_buffer& buffer, std::size_t limit);

/// Discards the rest of the current line, its line end included.
void skip_rest_of_line(byte_source& source);

/// Takes one byte, or none at the end of the input; false when none was taken.
bool take_byte(byte_source& source);

/// Whether a fresh source's first bytes say it is UTF-16 (false when it cannot be read).
bool source_is_utf16(byte_source& source);

/// Passes over a UTF-8 byte-order mark (what some editors write first) at a fresh source's start.
void skip_byte_order_mark(byte_source& source);

}  // namespace braxmore
