#include "sys/linereader.hpp"

#include <string_view>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sys/textbytes.hpp"

namespace braxmore {
namespace {

// Makes bytes available in the block; false when none are left (end or failure).
bool refill(byte_source& source) {
    if (source.position < source.filled) return true;
    if (source.at_end) return false;
    platform::read_result got = 0;
    if (source.memory != nullptr) {
        // Once the memory is used up this gives 0, which ends the source below just as the end of
        // a file does.
        got = static_cast<platform::read_result>(std::min(source.memory_left, source.block.size()));
        std::memcpy(source.block.data(), source.memory, static_cast<std::size_t>(got));
        source.memory += got;
        source.memory_left -= static_cast<std::size_t>(got);
    } else {
        got = platform::read_bytes(source.file, source.block.data(), source.block.size());
    }
    // On a terminal an end of input (Ctrl-D) answers one read; the next read waits again.
    if (got == 0 && source.interactive) return false;
    if (got <= 0) {
        source.at_end = true;
        // A failure also sets at_end, so the file is not read again and later calls of read_line
        // keep reporting the failure.
        source.failed = got < 0;
        return false;
    }
    source.position = 0;
    source.filled = static_cast<std::size_t>(got);
    return true;
}

// A byte 26 ends the data: the rest of the block is passed over, and on a file or a pipe
// nothing more is read.
void end_data(byte_source& source) {
    if (!source.interactive) source.at_end = true;
    source.position = source.filled;
}

// Whether any of the eight bytes of `word` is below 27. Every byte a line read treats apart
// (a zero byte, a line feed, a carriage return, a byte 26) is, and text seldom is.
constexpr bool any_byte_below_27(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101U;
    return ((word - ones * 27U) & ~word & (ones * 0x80U)) != 0;
}

}  // namespace

feed_status feed_piece(piece_builder& piece, const char* data, std::size_t size, char* text, std::size_t limit,
                       std::size_t& consumed) {
    // Locals: stores through `text` could alias the piece's fields, which would otherwise be
    // reloaded and stored again for every byte.
    std::size_t taken = piece.taken;
    std::size_t text_length = piece.text_length;
    bool text_ended = piece.text_ended;
    feed_status status = feed_status::needs_more;
    std::size_t index = 0;
    for (; index < size; ++index) {
        // Runs of eight plain bytes are taken at once while they cannot complete the piece.
        while (!text_ended && size - index >= 8 && taken + 8 < limit - 1) {
            std::uint64_t word;
            std::memcpy(&word, data + index, sizeof word);
            if (any_byte_below_27(word)) break;
            std::memcpy(text + text_length, data + index, sizeof word);
            text_length += 8;
            taken += 8;
            index += 8;
        }
        if (index == size) break;
        char byte = data[index];
        if (byte == carriage_return) continue;
        if (byte == data_end_byte) {
            status = feed_status::data_end;
            break;
        }
        ++taken;
        if (byte == line_feed) {
            piece.took_line_end = true;
        } else if (!text_ended) {
            if (byte == 0) {
                text_ended = true;
            } else {
                text[text_length++] = byte;
            }
        }
        if (byte == line_feed || taken == limit - 1) {
            text[text_length] = 0;
            status = feed_status::complete;
            ++index;
            break;
        }
    }
    piece.taken = taken;
    piece.text_length = text_length;
    piece.text_ended = text_ended;
    consumed = index;
    return status;
}

void finish_piece(piece_builder& piece, char* text) { text[piece.text_length] = 0; }

void attach_source(byte_source& source, platform::file_handle file) {
    source.file = file;
    source.position = 0;
    source.filled = 0;
    source.at_end = false;
    source.failed = false;
    source.memory = nullptr;
    source.memory_left = 0;
    source.interactive = platform::is_terminal(file);
}

void attach_memory(byte_source& source, const char* data, std::size_t size) {
    // The empty handle is no terminal, so the end of the memory is final. This call clears
    // `memory`, so it has to come first.
    attach_source(source, platform::file_handle{});
    source.memory = data;
    source.memory_left = size;
}

line_read read_line(byte_source& source, line_buffer& buffer, std::size_t limit) {
    piece_builder piece;
    char scratch[line_buffer_size];  // the buffer keeps its old text when no line comes
    while (refill(source)) {
        std::size_t consumed = 0;
        feed_status status = feed_piece(piece, source.block.data() + source.position, source.filled - source.position,
                                        scratch, limit, consumed);
        source.position += consumed;
        if (status == feed_status::complete) break;
        if (status == feed_status::data_end) {
            end_data(source);
            break;
        }
    }
    // Text gathered before the error is dropped, and `buffer` stays as it was.
    if (source.failed) return line_read{read_status::failed, 0, false};
    // Tests `taken`, not the text length: an empty line has taken its line feed and counts as a
    // line of length 0.
    if (piece.taken == 0) return line_read{read_status::none, 0, false};
    finish_piece(piece, scratch);
    for (std::size_t index = 0; index <= piece.text_length; ++index) buffer[index] = scratch[index];
    return line_read{read_status::line, piece.text_length, piece.took_line_end};
}

// Meant for a line whose read did not take its line end; after one that did, this would discard
// the following line.
void skip_rest_of_line(byte_source& source) {
    while (refill(source)) {
        const char* data = source.block.data();
        for (; source.position < source.filled; ++source.position) {
            char byte = data[source.position];
            if (byte == data_end_byte) {
                end_data(source);
                return;
            }
            if (byte == line_feed) {
                ++source.position;
                return;
            }
        }
    }
}

bool take_byte(byte_source& source) {
    if (!refill(source)) return false;
    ++source.position;
    return true;
}

bool source_is_utf16(byte_source& source) {
    if (!refill(source)) return false;
    return starts_as_utf16(std::string_view(source.block.data() + source.position, source.filled - source.position));
}

void skip_byte_order_mark(byte_source& source) {
    constexpr std::string_view mark = "\xef\xbb\xbf";
    if (!refill(source) || source.filled - source.position < mark.size()) return;
    if (std::string_view(source.block.data() + source.position, mark.size()) == mark) source.position += mark.size();
}

}  // namespace braxmore
