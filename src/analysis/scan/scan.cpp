#include "analysis/scan/scan.hpp"

#include <algorithm>
#include <cstring>

#include "analysis/lines/ansi.hpp"
#include "analysis/lines/line_model.hpp"
#include "analysis/rules/classify.hpp"
#include "analysis/rules/damage.hpp"
#include "analysis/scan/parallel_scan.hpp"
#include "analysis/scan/pattern_scan.hpp"
#include "analysis/scan/scan_context.hpp"
#include "analysis/vector/finder.hpp"
#include "sys/textbytes.hpp"

namespace braxmore {
namespace {

// The kernels a scan is to use: the chosen ones, or those a test asked for by width (with no
// finder when this processor does not run them).
vector_kernels kernels_for(scan_finder choice) {
    if (choice == scan_finder::automatic) return chosen_kernels();
    const std::array<vector_kernels, 3> built = runnable_kernels();
    return choice == scan_finder::narrow ? built[0] : choice == scan_finder::wide ? built[1] : built[2];
}

// Counts the piece a line read completed, by the weapon file's texts or by "rules: classic"
// rules; when explaining, a piece that held a text is handed on.
void count_piece(scan_context& context) {
    piece_builder& piece = context.storage.piece;
    const std::string_view text(context.storage.piece_text.data(), piece.text_length);
    if (context.patterns != nullptr) {
        count_classic_piece(context, text);
    } else {
        const line_verdict verdict = count_line(text, context.actions, context.list, context.lines);
        if (context.explain != nullptr && verdict.text_kind >= 0) {
            context.explain->line(explained_line{context.line_number, text, verdict}, context.explain->context);
        }
    }
    if (piece.took_line_end) ++context.line_number;  // a long line's pieces share its number
    piece = piece_builder{};
}

// Feeds bytes to the line read in progress until it completes a piece; returns where it stopped.
const char* feed_one_piece(scan_context& context, const char* begin, const char* end) {
    std::size_t consumed = 0;
    feed_status status = feed_piece(context.storage.piece, begin, static_cast<std::size_t>(end - begin),
                                    context.storage.piece_text.data(), line_buffer_size, consumed);
    if (status == feed_status::complete) count_piece(context);
    return begin + consumed;
}

// Splits bytes into pieces exactly as line reads do, counting each complete one.
void feed_all(scan_context& context, const char* begin, const char* end) {
    while (begin < end) begin = feed_one_piece(context, begin, end);
}

// Bytes of pieces gathered for one search, their line feeds included.
constexpr std::size_t long_line_room = std::tuple_size_v<decltype(capture_storage::long_line_pieces)> - finder_overread;

// Counts the pieces gathered so far: the vector finder finds and classifies those that hold a
// text, as it does whole lines (a piece is at most piece_characters long).
void count_gathered_pieces(scan_context& context) {
    std::size_t& gathered = context.pieces_gathered;
    char* const pieces = context.storage.long_line_pieces.data();
    std::memset(pieces + gathered, 0, finder_overread);  // what the finder reads past them
    const char* at = pieces;
    const char* const end = at + gathered;
    // Not found_lines: the line these pieces are of may be one of those, still being counted.
    found_line* const found_lines = context.storage.found_pieces.data();
    while (at < end) {
        int found = 0;
        bool escapes = false;  // the pieces' escape bytes were counted in their block
        at = context.finder(context.texts, context.storage.names, at, end, piece_characters, found_lines, found,
                            escapes);
        count_found_lines(found_lines, found, context.actions, context.list, context.lines);
        for (int index = 0; index < found; ++index) {  // none, as the pieces of a clean line hold no odd byte
            const found_line& line = found_lines[index];
            if (!line.classified) {
                count_line(std::string_view(line.begin, line.length), context.actions, context.list, context.lines);
            }
        }
    }
    gathered = 0;
}

// Counts the pieces of long lines held for classifying in place: they point into the block, so
// this is done before the block is read again.
void count_pieces_in_place(scan_context& context) {
    found_line* const pieces = context.storage.pieces_in_place.data();
    context.classifier(context.texts, context.storage.names, pieces, context.pieces_in_place);
    count_found_lines(pieces, context.pieces_in_place, context.actions, context.list, context.lines);
    context.pieces_in_place = 0;
}

// Counts a clean line too long for one read in the pieces line reads make of it, without going
// through them byte by byte: each piece takes piece_characters characters, the line feed
// counting as one, so the last piece holds the rest (empty when the rest is just the line feed).
// A piece in which no action text starts counts nothing: no text starts before `first_text`,
// nor between it and `later_stop`, so only the piece `first_text` stands in and those from the
// one `later_stop` stands in on are counted. With a vector finder the piece in which the first
// text (of `first_slot`) stands whole is classified where it stands (count_pieces_in_place);
// the others are gathered, each with a line feed after it, with those of other long lines, and
// searched together (count_gathered_pieces); both when their room is full and after each batch
// of found lines. Without one, a piece that does not hold what every action text holds counts
// nothing, and is passed over; so are such pieces far after a later text with one.
void count_long_clean_line(scan_context& context, std::string_view text, std::size_t first_text, int first_slot,
                           std::size_t later_stop) {
    const std::string_view needed = context.every_text_holds;
    const std::size_t first_piece = first_text / piece_characters;
    const std::size_t later_piece = later_stop == no_later_stop ? no_later_stop : later_stop / piece_characters;
    const std::size_t searched_from = later_piece == no_later_stop ? no_later_stop : later_piece + 2;
    const char* const line_begin = text.data();
    const auto count_piece_text = [&](std::size_t index, std::string_view piece) {
        const auto piece_start = static_cast<std::size_t>(piece.data() - line_begin);
        if (context.classifier != nullptr && first_slot >= 0 && piece_start <= first_text &&
            first_text - piece_start + context.texts.text[first_slot].length <= piece.size()) {
            // The piece the first text stands whole in: classified where it stands.
            if (context.pieces_in_place == found_batch) count_pieces_in_place(context);
            found_line& line = context.storage.pieces_in_place[static_cast<std::size_t>(context.pieces_in_place++)];
            line = found_line{};
            line.begin = piece.data();
            line.length = piece.size();
            line.first_text = first_text - piece_start;
            line.first_slot = first_slot;
            line.later_stop = later_stop == no_later_stop ? no_later_stop : later_stop - piece_start;
            line.classified = line.clean = true;
            return;
        }
        // A piece that does not hold what every action text holds holds no text whole, and
        // counts nothing. With a vector finder, the pieces from two after the one a later text
        // may start in are searched for it before they are gathered: on a line with texts far
        // apart most are passed over; the nearer ones usually hold a text, and the search there
        // would only cost.
        const bool searched = context.finder == nullptr || index >= searched_from;
        if (searched && !needed.empty() && piece.find(needed) == std::string_view::npos) return;
        if (context.finder != nullptr) {
            std::size_t& gathered = context.pieces_gathered;
            if (gathered + piece.size() + 1 > long_line_room) count_gathered_pieces(context);
            char* into = context.storage.long_line_pieces.data() + gathered;
            std::memcpy(into, piece.data(), piece.size());
            into[piece.size()] = line_feed;
            gathered += piece.size() + 1;
        } else {
            count_line(piece, context.actions, context.list, context.lines);
        }
    };
    // The pieces before the first text's, and between it and the later text's, are not looked at.
    count_piece_text(first_piece, piece_of(text, first_piece));
    const std::size_t pieces = piece_count(text);
    for (std::size_t piece = std::max(later_piece, first_piece + 1); piece < pieces; ++piece)
        count_piece_text(piece, piece_of(text, piece));
}

// Counts one whole line (`line_end` at its line feed), in which no action text starts before
// `first_text` (the text of `first_slot`) or between it and `later_stop`. A clean line is
// counted in place, in one piece or in the pieces of a long one; any other goes through the
// exact splitting of line reads.
void process_line(scan_context& context, const char* line_begin, const char* line_end, bool clean,
                  std::size_t first_text = 0, int first_slot = -1, std::size_t later_stop = 0) {
    if (!clean) {
        feed_all(context, line_begin, line_end + 1);
        return;
    }
    const std::string_view text = clean_line_text(line_begin, line_end);
    if (static_cast<std::size_t>(line_end - line_begin) > longest_whole_line) {
        count_long_clean_line(context, text, first_text, first_slot, later_stop);
        return;
    }
    count_line(text, context.actions, context.list, context.lines);
}

void scan_lines_each(scan_context& context, const char* begin, const char* end) {
    while (begin < end) {
        const char* line_end = line_feed_in(begin, end);
        process_line(context, begin, line_end, is_clean_line(begin, line_end));
        begin = line_end + 1;
    }
}

// Only lines that hold an action text, or a carriage return inside the line (which could join
// a text), can count; the finder skips every other line without looking at it line by line,
// and classifies the lines it stops in that can be counted in place. Returns where a byte 26
// ended the data, or null.
const char* scan_lines_found(scan_context& context, const char* begin, const char* end) {
    context.searched_from = begin;
    for (const char* at = begin; at < end;) {
        int found = 0;
        at = context.finder(context.texts, context.storage.names, at, end, longest_whole_line,
                            context.storage.found_lines.data(), found, context.escapes_met);
        context.searched_to = at;
        count_found_lines(context.storage.found_lines.data(), found, context.actions, context.list, context.lines);
        // The others (long, or with a carriage return or zero byte inside) are counted as line
        // reads split them; counting is in any order.
        for (int index = 0; index < found; ++index) {
            const found_line& line = context.storage.found_lines[static_cast<std::size_t>(index)];
            if (!line.classified)
                process_line(context, line.begin, line.end, line.clean, line.first_text, line.first_slot,
                             line.later_stop);
        }
        if (context.pieces_in_place > 0) count_pieces_in_place(context);
        if (context.pieces_gathered > 0) count_gathered_pieces(context);
        if (at < end && *at == data_end_byte) return at;
    }
    return nullptr;
}

// Counts the complete lines in [begin, end), which ends with a line feed; returns where a
// byte 26 ended the data, or null. The line-by-line path meets none: its blocks are cut first.
const char* scan_lines(scan_context& context, const char* begin, const char* end) {
    if (context.finder != nullptr) return scan_lines_found(context, begin, end);
    scan_lines_each(context, begin, end);
    return nullptr;
}

// Scans one block of capture; a line may run on into the next block. True when a byte 26
// ended the data: the bytes before it count as a last piece, nothing from it on. The finder
// stops at a byte 26 itself; only the bytes around its range are searched for one here.
bool scan_block(scan_context& context, const char* data, std::size_t size) {
    const char* at = data;
    const char* end = data + size;
    if (context.storage.piece.taken > 0) {
        // The piece in progress takes bytes up to the first line feed at most.
        const char* feed = line_feed_in(at, end);
        if (const char* data_end = data_end_in(at, feed != nullptr ? feed + 1 : end)) {
            feed_all(context, at, data_end);
            return true;
        }
        at = feed_one_piece(context, at, end);
        if (context.storage.piece.taken > 0) return false;  // the whole block went into one unfinished piece
    }
    // After a completed piece the next read starts afresh, exactly as at a line start.
    if (const char* last = last_line_end(at, end)) {
        if (const char* data_end = scan_lines(context, at, last + 1)) {
            const char* line_end = last_line_end(at, data_end);
            feed_all(context, line_end != nullptr ? line_end + 1 : at, data_end);
            return true;
        }
        at = last + 1;
    }
    if (const char* data_end = data_end_in(at, end)) {
        feed_all(context, at, data_end);
        return true;
    }
    feed_all(context, at, end);
    return false;
}

platform::read_result read_file_at(const void* context, std::uint64_t offset, char* destination, std::size_t size) {
    return platform::read_at(*static_cast<const platform::file_handle*>(context), offset, destination, size);
}

int workers_for(int jobs) {
    int wanted = jobs > 0 ? jobs : platform::available_cores();
    return std::clamp(wanted, 1, max_scan_workers);
}

}  // namespace

std::string_view common_beginning(const finder_texts& texts) {
    if (texts.count < 2) return {};
    std::string_view common(texts.text[0].bytes, texts.text[0].length);
    for (int slot = 1; slot < texts.count; ++slot) {
        const padded_text& text = texts.text[static_cast<std::size_t>(slot)];
        std::size_t same = 0;
        while (same < common.size() && same < text.length && common[same] == text.bytes[same]) ++same;
        common = common.substr(0, same);
    }
    return common.size() >= 2 ? common : std::string_view{};
}

scan_context make_context(capture_storage& storage, const action_table& actions, monster_list& list, line_tally& lines,
                          scan_finder choice) {
    scan_context context{
        .storage = storage, .actions = actions, .list = list, .lines = lines, .patterns = actions.patterns};
    storage.piece = piece_builder{};
    if (actions.patterns != nullptr) {  // the rules' own texts are looked for, and no name
        start_pattern_scan(context, choice == scan_finder::per_line ? vector_kernels{} : kernels_for(choice));
        return context;
    }
    bool any_empty = false;
    for (int kind = 0; kind < action_kinds; ++kind) {
        if (!actions.present[static_cast<std::size_t>(kind)]) continue;
        std::string_view text = action_text(actions, kind);
        if (text.empty()) {
            any_empty = true;
            continue;
        }
        auto slot = static_cast<std::size_t>(context.texts.count++);
        pad_text(context.texts.text[slot], text);
        context.texts.kind[slot] = kind;
    }
    pad_text(context.texts.marker, damage_marker);
    pad_text(context.texts.common, common_beginning(context.texts));
    if (!any_empty && context.texts.count == 1) {
        context.every_text_holds = std::string_view(context.texts.text[0].bytes, context.texts.text[0].length);
    } else if (!any_empty) {
        context.every_text_holds = std::string_view(context.texts.common.bytes, context.texts.common.length);
    }
    prepare_names(storage.names, list, context.texts);
    // An empty text occurs in every line, so then no line may be skipped.
    if (choice != scan_finder::per_line && !any_empty) {
        const vector_kernels kernels = kernels_for(choice);
        context.finder = kernels.finder;
        context.classifier = kernels.classifier;
    }
    return context;
}

void count_escape_lines(scan_context& context, const char* data, std::size_t size) {
    if (const escape_line_counter vector_count = chosen_kernels().escape_lines) {
        cut_at_data_end(data, size);  // one look at each 64 bytes up to it
        context.lines.escape_lines += vector_count(data, size, context.escape_line_counted);
        return;
    }
    count_escape_lines_per_line(context, data, size);
}

void count_escape_lines_per_line(scan_context& context, const char* data, std::size_t size) {
    const char* at = data;
    const char* end = data + size;
    const char* escape = static_cast<const char*>(std::memchr(at, escape_byte, size));
    if (escape == nullptr) {  // the usual case: one search, and the line in progress may end here
        if (context.escape_line_counted) context.escape_line_counted = std::memchr(at, line_feed, size) == nullptr;
        return;
    }
    if (const char* data_end = data_end_in(data, end)) end = data_end;
    while (escape != nullptr && escape < end) {
        // Only the line a block starts in can have been counted already, in the block before.
        if (context.escape_line_counted &&
            std::memchr(at, line_feed, static_cast<std::size_t>(escape - at)) != nullptr) {
            context.escape_line_counted = false;
        }
        if (!context.escape_line_counted) ++context.lines.escape_lines;
        const char* feed =
            static_cast<const char*>(std::memchr(escape, line_feed, static_cast<std::size_t>(end - escape)));
        if (feed == nullptr) {
            context.escape_line_counted = true;
            return;
        }
        context.escape_line_counted = false;
        at = feed + 1;
        escape = static_cast<const char*>(std::memchr(at, escape_byte, static_cast<std::size_t>(end - at)));
    }
}

// Counts the lines of a block that hold an escape byte, after the line finder looked at the
// stretch between searched_from and searched_to: when it met none there, only the rest of the
// block is searched, and where that holds none either, the block holds none.
void count_escape_lines_after_finder(scan_context& context, const char* data, std::size_t size) {
    const char* const from = context.searched_from;
    const char* const to = context.searched_to;
    const char* const end = data + size;
    const auto holds_escape = [](const char* begin, const char* stop) {
        return begin < stop && std::memchr(begin, escape_byte, static_cast<std::size_t>(stop - begin)) != nullptr;
    };
    if (from == nullptr || from >= to || context.escapes_met || holds_escape(data, from) || holds_escape(to, end)) {
        count_escape_lines(context, data, size);
        return;
    }
    context.escape_line_counted = false;  // the stretch looked at ends with a line feed
}

void note_line_ends(scan_context& context, const char* data, std::size_t size) {
    if (context.line_feed_met) return;
    cut_at_data_end(data, size);
    if (std::memchr(data, line_feed, size) != nullptr) {
        context.line_feed_met = true;
        ++context.lines.line_feed_scans;
    } else if (!context.carriage_return_met && std::memchr(data, carriage_return, size) != nullptr) {
        context.carriage_return_met = true;
        ++context.lines.carriage_return_scans;
    }
}

namespace {

constexpr std::string_view utf8_mark = "\xef\xbb\xbf";

bool scan_read_data(scan_context& context, ansi_state& escapes, bool strip, char* data, std::size_t size);

// The bytes of a UTF-8 byte-order mark at the start of the data's first block, which the scan
// passes over as an editor's mark, not text; a start that is UTF-16's is counted in utf16_scans.
std::size_t byte_order_mark_at_start(scan_context& context, const char* data, std::size_t size) {
    context.at_data_start = false;
    if (starts_as_utf16(std::string_view(data, size))) ++context.lines.utf16_scans;  // for the warning
    return byte_order_mark_length(std::string_view(data, size));
}

// Whether `bytes` are fewer than a byte-order mark and its start: the data may still begin with one.
bool may_become_mark(std::string_view bytes) { return bytes.size() < utf8_mark.size() && utf8_mark.starts_with(bytes); }

// The first reads of the data. Those that hold less than a byte-order mark and the start of one
// (a pipe may give a byte at a time) are held until the mark is whole or is none.
bool scan_first_bytes(scan_context& context, ansi_state& escapes, bool strip, char* data, std::size_t size) {
    const std::size_t held = context.mark_bytes_held;
    if (held == 0) {
        if (may_become_mark(std::string_view(data, size))) {
            std::copy_n(data, size, context.mark_held.data());
            context.mark_bytes_held = size;
            return false;
        }
        const std::size_t mark = byte_order_mark_at_start(context, data, size);
        return scan_read_data(context, escapes, strip, data + mark, size - mark);
    }
    std::array<char, 3> start{};
    const std::size_t taken = std::min(size, start.size() - held);
    std::copy_n(context.mark_held.data(), held, start.data());
    std::copy_n(data, taken, start.data() + held);
    const std::string_view first(start.data(), held + taken);
    if (may_become_mark(first)) {
        std::copy_n(start.data(), first.size(), context.mark_held.data());
        context.mark_bytes_held = first.size();
        return false;
    }
    context.mark_bytes_held = 0;
    context.at_data_start = false;
    if (first == utf8_mark) return scan_read_data(context, escapes, strip, data + taken, size - taken);
    // No mark: the bytes held are the data's first, counted from a block padded as every block is.
    std::array<char, 3 + capture_block_padding> bytes{};
    std::copy_n(context.mark_held.data(), held, bytes.data());
    if (scan_read_data(context, escapes, strip, bytes.data(), held)) return true;
    return scan_read_data(context, escapes, strip, data, size);
}

}  // namespace

bool scan_read_block(scan_context& context, ansi_state& escapes, bool strip, char* data, std::size_t size) {
    if (context.at_data_start) return scan_first_bytes(context, escapes, strip, data, size);
    return scan_read_data(context, escapes, strip, data, size);
}

namespace {

// The block step after the data's start.
bool scan_read_data(scan_context& context, ansi_state& escapes, bool strip, char* data, std::size_t size) {
    if (strip) size = strip_ansi(escapes, data, size);
    note_line_ends(context, data, size);
    const scan_policy policy = policy_of(context);
    switch (policy) {
        case scan_policy::weapon_texts: break;
        case scan_policy::pattern_lines:
        case scan_policy::classic_rules: {
            if (!strip) count_escape_lines(context, data, size);
            const bool data_ended = cut_at_data_end(data, size);
            if (policy == scan_policy::classic_rules) {
                feed_all(context, data, data + size);  // in pieces, as a line read makes them
            } else {
                scan_pattern_block(context, data, size);
            }
            return data_ended;
        }
    }
    if (context.finder != nullptr) {
        // The finder looks for escape bytes as it goes, so that most blocks need no search of their own.
        context.searched_from = context.searched_to = nullptr;
        context.escapes_met = false;
        const bool data_ended = scan_block(context, data, size);
        if (!strip) count_escape_lines_after_finder(context, data, size);
        return data_ended;
    }
    if (!strip) count_escape_lines(context, data, size);
    // The line-by-line path looks at every line anyway: its block is cut at a byte 26 first.
    bool data_ended = cut_at_data_end(data, size);
    if (context.explain != nullptr) {
        feed_all(context, data, data + size);  // every piece, in file order
    } else {
        scan_block(context, data, size);
    }
    return data_ended;
}

}  // namespace

void finish_scan(scan_context& context) {
    if (context.storage.piece.taken > 0) {  // a last line without a line end counts with every character
        finish_piece(context.storage.piece, context.storage.piece_text.data());
        count_piece(context);
    }
    if (policy_of(context) != scan_policy::weapon_texts) finish_pattern_scan(context);
}

scan_status scan_in_order(platform::file_handle capture_file, scan_context& context, bool strip_ansi,
                          progress_sink progress) {
    char* const block = context.storage.block.data();
    ansi_state escapes = ansi_state::text;
    std::uint64_t bytes_read = 0;
    for (;;) {
        platform::read_result got = platform::read_bytes(capture_file, block, capture_block_size);
        if (got < 0) return scan_status::read_failed;
        if (got == 0) break;
        auto size = static_cast<std::size_t>(got);
        bytes_read += size;
        if (progress.report != nullptr) progress.report(bytes_read, progress.context);
        if (scan_read_block(context, escapes, strip_ansi, block, size)) break;
    }
    finish_scan(context);
    return scan_status::complete;
}

scan_status scan_capture_file(platform::file_handle capture_file, capture_storage& storage, const action_table& actions,
                              monster_list& list, line_tally& lines, scan_options options, progress_sink progress) {
    const std::uint64_t size = platform::file_size(capture_file);  // 0 for a pipe, a FIFO, a terminal
    const int workers = workers_for(options.jobs);
    // Only from the start of the file: a descriptor handed over part read (standard input) is
    // scanned from where it stands, by the one thread.
    // Fights run on one thread: a fight's end depends on every line before it.
    if (workers > 1 && size >= parallel_minimum && platform::file_position(capture_file) == 0 &&
        options.fights.store == nullptr) {
        const positional_source source{read_file_at, &capture_file};
        bool started = false;
        scan_status status = scan_in_parallel(source, size, workers, chunking_for(size, workers), actions, list, lines,
                                              options, progress, storage, started);
        if (started) return status;
    }
    scan_context context = make_context(storage, actions, list, lines, options.finder);
    context.fights = options.fights;
    return scan_in_order(capture_file, context, options.strip_ansi, progress);
}

}  // namespace braxmore
