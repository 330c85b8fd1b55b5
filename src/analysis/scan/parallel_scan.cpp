#include "analysis/scan/parallel_scan.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <span>
#include <thread>

#include "analysis/lines/ansi.hpp"
#include "analysis/scan/pattern_scan.hpp"
#include "analysis/scan/scan_context.hpp"
#include "analysis/scan/workers.hpp"
#include "analysis/tally/rows.hpp"

namespace braxmore {
namespace {

// Where an earlier chunk has read past its border without meeting a line feed: the chunks whose
// whole range lies before `reached` hold no line start and are empty without a read.
struct overrun {
    std::uint64_t chunk = 0;
    std::uint64_t reached = 0;  // 0: no chunk has overrun
};

// Everything the threads of one parallel scan share.
struct parallel_scan {
    const positional_source& source;
    const action_table& actions;
    const monster_list& names;  // the names with fresh records: each chunk starts from them
    scan_options options;
    chunking cut;
    std::uint64_t chunk_count;
    std::span<worker_blocks* const> blocks;  // the ring: chunk k in result k % ring
    std::atomic<std::uint64_t> next_chunk{0};
    std::atomic<std::uint64_t> bytes_scanned{0};  // read by the progress display
    std::atomic<bool> stop{false};
    std::atomic<bool> worker_failed{false};
    std::mutex lock;
    std::condition_variable chunk_done;  // the merge waits on it
    std::uint64_t merged = 0;            // chunks merged so far, under `lock`
    overrun longest_line;                // under `lock`

    std::uint64_t ring() const { return blocks.size() * results_per_worker; }
    chunk_result& result_of(std::uint64_t index) { return ring_slot(blocks, index); }
    std::uint64_t border_of(std::uint64_t index) const { return (index + 1) * cut.chunk_size; }
};

// Tells the others that chunk `index` has read to `reached`, past its border, without a line feed.
void publish_overrun(parallel_scan& scan, std::uint64_t index, std::uint64_t reached) {
    std::lock_guard<std::mutex> held(scan.lock);
    if (reached > scan.longest_line.reached) scan.longest_line = overrun{index, reached};
}

// Whether an earlier chunk's line is known to run over the whole of chunk `index`. Under `lock`.
bool known_empty(const parallel_scan& scan, std::uint64_t index) {
    const overrun& line = scan.longest_line;
    return line.reached > 0 && line.chunk < index && scan.border_of(index) <= line.reached;
}

// Reads up to `wanted` bytes of a chunk at `at` into the worker's block; returns how many, or 0
// when the chunk ends here: a failed read (marked in `result`) or the file's end (marked as met
// unless the chunk is the last).
std::size_t read_chunk_block(parallel_scan& scan, std::uint64_t at, capture_storage& storage, std::size_t wanted,
                             bool last, chunk_result& result) {
    const platform::read_result got = read_block(scan.source, at, storage.block.data(), wanted);
    if (got < 0) {
        result.read_failed = true;
        return 0;
    }
    if (got == 0) result.met_file_end = !last;
    return static_cast<std::size_t>(got);
}

// Scans `size` bytes of a chunk as read, counting them as scanned; true when a byte 26 ended
// the data (marked in `result`).
bool scan_chunk_bytes(parallel_scan& scan, scan_context& context, ansi_state& escapes, char* data, std::size_t size,
                      chunk_result& result) {
    scan.bytes_scanned.fetch_add(size, std::memory_order_relaxed);
    result.data_ended = scan_read_block(context, escapes, scan.options.strip_ansi, data, size);
    return result.data_ended;
}

// The line at `at` as a pattern scan sees it: its text (escape sequences removed when asked, up
// to a byte 26, the matched part of a long one), and where the next line starts.
struct line_at {
    std::string_view text;
    std::uint64_t next = 0;
    bool last = false;  // no line feed ends it: the file or a byte 26 does
};

// Bytes read at a time near a chunk's border, where usually a line or two is wanted.
std::size_t border_read_size(const parallel_scan& scan) {
    return std::min<std::size_t>(scan.cut.block_size, 16 * 1024);
}

bool read_line_at(parallel_scan& scan, capture_storage& storage, std::uint64_t at, line_at& line) {
    char* block = storage.block.data();
    char* kept = storage.carried_line.data();
    std::size_t kept_size = 0;
    ansi_state escapes = ansi_state::text;
    line = line_at{};
    for (std::uint64_t offset = at;;) {
        const platform::read_result got = read_block(scan.source, offset, block, border_read_size(scan));
        if (got < 0) return false;
        if (got == 0) {
            line.next = offset;
            line.last = true;
            break;
        }
        const char* feed = line_feed_in(block, block + got);
        const std::size_t raw =
            feed != nullptr ? static_cast<std::size_t>(feed - block) : static_cast<std::size_t>(got);
        std::size_t bytes = scan.options.strip_ansi ? strip_ansi(escapes, block, raw) : raw;
        const bool data_ended = cut_at_data_end(block, bytes);
        const std::size_t taken = std::min(bytes, storage.carried_line.size() - kept_size);
        std::memcpy(kept + kept_size, block, taken);
        kept_size += taken;
        if (data_ended) {  // the data ends in this line: any place after it will do
            line.next = offset + static_cast<std::uint64_t>(got);
            line.last = true;
            break;
        }
        if (feed != nullptr) {
            line.next = offset + raw + 1;
            break;
        }
        offset += static_cast<std::uint64_t>(got);
    }
    bool cut = false;
    line.text = line.last ? matched_last_text(kept, kept_size, cut) : matched_text(kept, kept_size, cut);
    return true;
}

// Whether a line read at a border may count an event. Under "rules: classic" its pieces are what
// rules are tried on: a plain line's pieces are parts of it, so a rule that matches none of the
// line matches no piece; any other line may.
bool may_count_event(const pattern_set& rules, const line_at& line) {
    if (rules.classic && (line.text.size() >= longest_matched_line ||
                          line.text.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos)) {
        return true;
    }
    return any_event_rule_matches(rules, line.text);
}

// The border hook where an event may wait more than one line, or for a then line that names its
// monster: past lines at `start` until then_lines of them in a row can count no event. No event
// before that place then waits past it: the chunks on either side count as one reading does.
bool pass_to_quiet_lines(parallel_scan& scan, capture_storage& storage, std::uint64_t& start) {
    const pattern_set& rules = *scan.actions.patterns;
    for (int quiet = 0; quiet < rules.then_lines;) {
        line_at line;
        if (!read_line_at(scan, storage, start, line)) return false;
        quiet = may_count_event(rules, line) ? 0 : quiet + 1;
        start = line.next;
        if (line.last) break;
    }
    return true;
}

// The border hook: past the lines at `start` that a then rule matches, since such a line may
// turn the event of the line before it, in the chunk before. False when a read failed.
bool pass_over_then_lines(parallel_scan& scan, capture_storage& storage, std::uint64_t& start) {
    const pattern_set* rules = scan.actions.patterns;
    if (rules != nullptr && rules->has_then && (rules->then_lines > 1 || rules->then_names_monster)) {
        return pass_to_quiet_lines(scan, storage, start);
    }
    while (rules != nullptr && rules->has_then) {
        line_at line;
        if (!read_line_at(scan, storage, start, line)) return false;
        // Under "rules: classic" the line after an event is the next piece: the line's first.
        const std::string_view tried = rules->classic ? first_piece_of(line.text, storage.piece_text) : line.text;
        if (!any_then_rule_matches(*rules, tried)) break;
        start = line.next;
        if (line.last) break;
    }
    return true;
}

// Where the lines of chunk `index` start: just after the first line feed at or after its
// nominal start (the first chunk at 0), then past what the border hook passes over. So each
// line, each piece a line read makes of it, and each line a then rule reads with the one
// before, lies wholly in one chunk, read exactly as from the start of the file. `empty` is set
// when no line feed comes before `limit`: then the next chunk starts at the same place. A search
// that runs past the chunk after `index` tells the others how far one line reaches. False when
// a read failed.
bool chunk_start(parallel_scan& scan, capture_storage& storage, std::uint64_t index, std::uint64_t limit,
                 std::uint64_t& start, bool& empty) {
    empty = false;
    start = 0;
    if (index == 0) return true;
    char* block = storage.block.data();
    const std::size_t read_size = border_read_size(scan);
    for (std::uint64_t offset = index * scan.cut.chunk_size;; offset += read_size) {
        if (offset >= limit) {
            empty = true;
            return true;
        }
        if (offset >= scan.border_of(index)) publish_overrun(scan, index - 1, offset);
        const platform::read_result got = read_block(scan.source, offset, block, read_size);
        if (got < 0) return false;
        if (got == 0) {
            start = offset;
            return true;
        }
        const std::size_t within =
            static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(got), limit - offset));
        if (const char* feed = line_feed_in(block, block + within)) {
            start = offset + static_cast<std::uint64_t>(feed - block) + 1;
            break;
        }
        if (static_cast<std::size_t>(got) < read_size) {  // the end of the file, without a line feed
            start = offset + static_cast<std::uint64_t>(got);
            return true;
        }
    }
    return pass_over_then_lines(scan, storage, start);
}

// Whether the border hook has work: a then rule may turn the event of the line before it.
bool has_then_rules(const parallel_scan& scan) {
    return scan.actions.patterns != nullptr && scan.actions.patterns->has_then;
}

// Where a chunk's scan stands: the bytes its lines span so far, and whether it knows its ends.
struct chunk_span {
    std::uint64_t begin = 0;
    std::uint64_t end = UINT64_MAX;
    bool started = false;    // `begin` is known: the bytes before it belong to the chunk before
    bool end_known = false;  // `end` is known; else the chunk ends after the first line feed at or after its border
};

// The bytes of a block read at `at` that are the chunk's own: past the first line feed when the
// chunk has not started, and up to the first line feed at or after the border when its end is
// not known (`at_border` then set). Returns false when the chunk holds nothing more.
bool own_bytes(parallel_scan& scan, std::uint64_t index, std::uint64_t at, chunk_span& span, char*& data,
               std::size_t& size, bool& at_border) {
    const bool last = index + 1 == scan.chunk_count;
    const std::uint64_t border = scan.border_of(index);
    at_border = false;
    if (!span.started) {
        const char* feed = line_feed_in(data, data + size);
        if (feed == nullptr) {
            if (at + size >= border && !last) return false;  // one line runs past the chunk: it is empty
            size = 0;
            return true;
        }
        const auto skipped = static_cast<std::size_t>(feed + 1 - data);
        if (at + skipped > border && !last) return false;
        data += skipped;
        size -= skipped;
        span.begin = at + skipped;
        span.started = true;
    }
    const std::uint64_t data_at = span.begin > at ? span.begin : at;  // where `data` stands in the file
    if (!span.end_known && !last && data_at + size > border) {
        const std::size_t from = data_at >= border ? 0 : static_cast<std::size_t>(border - data_at);
        if (const char* feed = line_feed_in(data + from, data + size)) {
            size = static_cast<std::size_t>(feed + 1 - data);
            span.end = data_at + size;
            at_border = true;
        } else {
            publish_overrun(scan, index, data_at + size);
        }
    }
    return true;
}

// Scans chunk `index` into `result`. A chunk begins just after the first line feed at or after
// its nominal start (the first chunk at 0), and ends just after the first line feed at or after
// the next chunk's nominal start: so each line, and each piece a line read makes of it, lies
// wholly in one chunk, read exactly as from the start of the file. The border hook moves both
// past the lines there that a then rule matches; with it, the ends are found before the scan
// (chunk_start), else as the blocks come, so that a line longer than chunks is read once. The
// last chunk reads on to the real end of the file, however far it has grown. Only the bytes a
// chunk scans as its own count as scanned, so the progress reaches the size once, at the end.
// `empty_by_overrun`: an earlier chunk's line runs over the whole of it.
void scan_chunk(parallel_scan& scan, capture_storage& storage, std::uint64_t index, bool empty_by_overrun,
                chunk_result& result) {
    const bool last = index + 1 == scan.chunk_count;
    chunk_span span{index * scan.cut.chunk_size, UINT64_MAX, index == 0, last};
    result.begin = result.end = span.begin;
    if (empty_by_overrun) return;
    if (has_then_rules(scan)) {
        bool empty = false;
        bool next_empty = false;
        if (!chunk_start(scan, storage, index, last ? UINT64_MAX : scan.border_of(index), span.begin, empty) ||
            (!empty && !last && !chunk_start(scan, storage, index + 1, UINT64_MAX, span.end, next_empty))) {
            result.read_failed = true;
            return;
        }
        result.begin = result.end = span.begin;
        if (empty || span.begin >= span.end) return;
        span.started = span.end_known = true;
    }
    scan_context context = make_context(storage, scan.actions, result.list, result.lines, scan.options.finder);
    context.at_data_start = index == 0;  // only the first chunk starts where the file does
    ansi_state escapes = ansi_state::text;
    for (std::uint64_t at = span.begin; at < span.end && !scan.stop.load(std::memory_order_relaxed);) {
        const std::size_t wanted =
            span.end_known ? static_cast<std::size_t>(std::min<std::uint64_t>(scan.cut.block_size, span.end - at))
                           : scan.cut.block_size;
        const std::size_t got = read_chunk_block(scan, at, storage, wanted, last, result);
        if (result.read_failed) return;
        if (got == 0) break;
        char* data = storage.block.data();
        std::size_t size = got;
        bool at_border = false;
        if (!own_bytes(scan, index, at, span, data, size, at_border)) return;  // no line of its own
        result.begin = span.begin;
        result.end = span.end;
        if (size > 0 && scan_chunk_bytes(scan, context, escapes, data, size, result)) break;
        if (at_border) break;
        at += got;
    }
    finish_scan(context);  // a last line without a line end, or the line a byte 26 cut
}

void take_chunks(parallel_scan& scan, capture_storage& storage) {
    for (;;) {
        const std::uint64_t index = scan.next_chunk.fetch_add(1);
        if (index >= scan.chunk_count) return;
        chunk_result& result = scan.result_of(index);
        bool empty = false;
        {  // at most a ring of chunks ahead of the merge: memory stays fixed
            std::unique_lock<std::mutex> held(scan.lock);
            result.free_again.wait(held, [&] { return scan.stop.load() || index < scan.merged + scan.ring(); });
            if (scan.stop.load()) return;
            empty = known_empty(scan, index);
        }
        copy_records(result.list, scan.names);
        result.lines = line_tally{};
        result.data_ended = false;
        result.met_file_end = false;
        result.read_failed = false;
        scan_chunk(scan, storage, index, empty, result);
        {
            std::lock_guard<std::mutex> held(scan.lock);
            result.ready = true;
        }
        scan.chunk_done.notify_one();
    }
}

// A worker's whole life. Nothing may leave a thread by an exception: a worker that cannot go on
// (the system refused it a lock, say) stops the scan, which then fails.
void run_worker(parallel_scan& scan, capture_storage& storage) {
    try {
        take_chunks(scan, storage);
    } catch (...) {
        platform::note_out_of_resources();
        scan.worker_failed.store(true);
        scan.stop.store(true);
        std::lock_guard<std::mutex> held(scan.lock);
        scan.chunk_done.notify_one();
    }
}

// Whether a chunk scanned with rows named by the scan met more new names than its list holds. The
// events of such a name count in the totals only, but the name may be a row the run has from an
// earlier chunk: the chunk is counted again in order, into the run's rows.
bool rows_overflowed(const parallel_scan& scan, const monster_list& list, const chunk_result& result) {
    // A run whose rows were all taken when the scan began can take no row from an earlier chunk.
    return list.named_by_scan && result.lines.past_row_events > 0 && scan.names.monster_count < max_rows;
}

// Counts the bytes of a chunk again, on the merging thread, into the run's records, as one
// thread reading in order counts them; false when a read failed.
bool count_chunk_again(parallel_scan& scan, capture_storage& storage, const chunk_result& result, monster_list& list,
                       line_tally& lines) {
    scan_context context = make_context(storage, scan.actions, list, lines, scan.options.finder);
    context.at_data_start = result.begin == 0;
    ansi_state escapes = ansi_state::text;
    for (std::uint64_t at = result.begin; at < result.end;) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(scan.cut.block_size, result.end - at));
        const platform::read_result got = read_block(scan.source, at, storage.block.data(), wanted);
        if (got < 0) return false;
        if (got == 0) break;
        if (scan_read_block(context, escapes, scan.options.strip_ansi, storage.block.data(),
                            static_cast<std::size_t>(got))) {
            break;
        }
        at += static_cast<std::uint64_t>(got);
    }
    finish_scan(context);
    return true;
}

// Merges the chunks in file order as they come: tallies up to the first byte 26 or the first end
// of the file, and a read error only where neither came before it, exactly as one thread reading
// from the start. `recount` is storage for a chunk counted again.
scan_status merge_chunks(parallel_scan& scan, monster_list& list, line_tally& lines, progress_sink progress,
                         capture_storage& recount) {
    scan_status status = scan_status::complete;
    row_index merged_rows;  // the run's rows by name, kept over the chunks: a thousand rows are not indexed anew each
    if (list.named_by_scan) index_rows(merged_rows, list);
    for (std::uint64_t index = 0; index < scan.chunk_count; ++index) {
        chunk_result& result = scan.result_of(index);
        {
            std::unique_lock<std::mutex> held(scan.lock);
            while (!result.ready && !scan.worker_failed.load()) {
                scan.chunk_done.wait_for(held, std::chrono::milliseconds(100));
                if (progress.report != nullptr) progress.report(scan.bytes_scanned.load(), progress.context);
            }
        }
        if (progress.report != nullptr) progress.report(scan.bytes_scanned.load(), progress.context);
        if (!result.ready || result.read_failed) {
            status = scan_status::read_failed;
            break;
        }
        if (!rows_overflowed(scan, list, result)) {
            add_tallies(list, lines, result.list, result.lines, list.named_by_scan ? &merged_rows : nullptr);
        } else if (!count_chunk_again(scan, recount, result, list, lines)) {
            status = scan_status::read_failed;
            break;
        } else if (list.named_by_scan) {
            index_rows(merged_rows, list);  // the chunk counted again named rows of its own
        }
        if (result.data_ended || result.met_file_end) break;
        {
            std::lock_guard<std::mutex> held(scan.lock);
            result.ready = false;
            ++scan.merged;
        }
        result.free_again.notify_all();
    }
    {
        std::lock_guard<std::mutex> held(scan.lock);
        scan.stop.store(true);
    }
    for (std::uint64_t slot = 0; slot < scan.ring(); ++slot) scan.result_of(slot).free_again.notify_all();
    return status;
}

}  // namespace

chunking chunking_for(std::uint64_t size, int workers) {
    constexpr std::uint64_t smallest = 1 << 20;
    constexpr std::uint64_t largest = 64 << 20;
    std::uint64_t chunk = size / (static_cast<std::uint64_t>(workers) * 8);  // a few chunks a thread evens them out
    chunk = std::clamp(chunk, smallest, largest);
    chunk = (chunk + capture_block_size - 1) / capture_block_size * capture_block_size;
    return chunking{static_cast<std::size_t>(chunk), capture_block_size};
}

scan_status scan_in_parallel(const positional_source& source, std::uint64_t size, int workers, chunking cut,
                             const action_table& actions, monster_list& list, line_tally& lines, scan_options options,
                             progress_sink progress, capture_storage& recount, bool& started) {
    started = false;
    const std::uint64_t chunk_count = std::max<std::uint64_t>(1, (size + cut.chunk_size - 1) / cut.chunk_size);
    workers = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(workers), chunk_count));
    std::lock_guard<std::mutex> blocks_held(kept_blocks_lock());
    std::span<worker_blocks* const> blocks = blocks_for(workers);
    if (blocks.empty()) return scan_status::complete;  // not one: the caller scans on this thread instead
    parallel_scan scan{source, actions, fresh_records(list), options, cut, chunk_count, blocks, {}, {}, {}, {}, {}, {},
                       0,      {}};
    clear_slots(blocks);
    std::array<std::thread, max_scan_workers> threads;
    const std::size_t running =
        start_workers(threads, blocks, [&scan](capture_storage& storage) { run_worker(scan, storage); });
    if (running == 0) return scan_status::complete;
    started = true;
    scan_status status = merge_chunks(scan, list, lines, progress, recount);
    for (std::size_t worker = 0; worker < running; ++worker) threads[worker].join();
    return status;
}

}  // namespace braxmore
