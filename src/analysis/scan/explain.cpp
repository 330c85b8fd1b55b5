#include "analysis/scan/explain.hpp"

#include "analysis/lines/ansi.hpp"
#include "analysis/scan/scan_context.hpp"

namespace braxmore {
namespace {

// Counts one piece as every scan does, and hands it to the sink when it held a text.
void explain_piece(scan_context& context, std::uint64_t number, explain_sink sink) {
    const std::string_view text(context.storage.piece_text.data(), context.storage.piece.text_length);
    const explained_line line{number, text, count_line(text, context.actions, context.list, context.lines)};
    if (line.verdict.text_kind >= 0) sink.line(line, sink.context);
}

}  // namespace

scan_status explain_capture(platform::file_handle capture_file, capture_storage& storage, const action_table& actions,
                            monster_list& list, line_tally& lines, bool strip_ansi, explain_sink sink) {
    scan_context context = make_context(storage, actions, list, lines, scan_finder::per_line);
    if (actions.patterns != nullptr) {  // the pattern scan itself hands on each line that matched
        context.pattern.explain = &sink;
        return scan_in_order(capture_file, context, strip_ansi);
    }
    ansi_state escapes = ansi_state::text;
    piece_builder& piece = storage.piece;
    std::uint64_t number = 1;
    for (;;) {
        platform::read_result got = platform::read_bytes(capture_file, storage.block.data(), capture_block_size);
        if (got < 0) return scan_status::read_failed;
        if (got == 0) break;
        auto size = static_cast<std::size_t>(got);
        char* const data = storage.block.data() + byte_order_mark_at_start(context, storage.block.data(), size);
        size -= static_cast<std::size_t>(data - storage.block.data());
        if (strip_ansi)
            size = braxmore::strip_ansi(escapes, data, size);
        else
            count_escape_lines(context, data, size);
        note_line_ends(context, data, size);
        const char* at = data;
        const char* end = at + size;
        while (at < end) {
            std::size_t consumed = 0;
            const feed_status status = feed_piece(piece, at, static_cast<std::size_t>(end - at),
                                                  storage.piece_text.data(), line_buffer_size, consumed);
            at += consumed;
            if (status == feed_status::data_end) {
                end = at;  // a byte 26 ends the data: the piece before it is the last
                break;
            }
            if (status != feed_status::complete) continue;
            explain_piece(context, number, sink);
            if (piece.took_line_end) ++number;
            piece = piece_builder{};
        }
        if (end != data + size) break;
    }
    if (piece.taken > 0) {  // a last line without a line end counts with every character
        finish_piece(piece, storage.piece_text.data());
        explain_piece(context, number, sink);
        piece = piece_builder{};
    }
    return scan_status::complete;
}

}  // namespace braxmore
