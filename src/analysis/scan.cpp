#include "analysis/scan.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/ansi.hpp"
#include "analysis/classify.hpp"
#include "analysis/damage.hpp"
#include "analysis/finder.hpp"
#include "sys/textbytes.hpp"

namespace braxmore {
namespace {

// Everything one scan works with.
struct scan_context {
    capture_storage& storage;
    const action_table& actions;
    monster_list& list;
    run_totals& totals;
    finder_texts texts;             // the present action texts, all non-empty when a finder is set
    line_finder finder = nullptr;   // null: every line is looked at
};

// Bytes before the line feed of the longest line a line read takes whole.
constexpr std::size_t longest_whole_line = line_buffer_size - 2;

// The finder a test asked for by name, when this processor runs it.
line_finder forced_finder(scan_finder choice) {
    auto finders = runnable_finders();
    return choice == scan_finder::narrow ? finders[0] : finders[1];
}

// The beginning the texts share, if two bytes or more: a text can start only where it stands.
std::string_view common_beginning(const finder_texts& texts) {
    if (texts.count < 2) return {};
    std::string_view common(texts.text[0].bytes.data(), texts.text[0].length);
    for (int slot = 1; slot < texts.count; ++slot) {
        const padded_text& text = texts.text[static_cast<std::size_t>(slot)];
        std::size_t same = 0;
        while (same < common.size() && same < text.length && common[same] == text.bytes[same]) ++same;
        common = common.substr(0, same);
    }
    return common.size() >= 2 ? common : std::string_view{};
}

scan_context make_context(capture_storage& storage, const action_table& actions, monster_list& list,
                          run_totals& totals, scan_finder choice) {
    scan_context context{storage, actions, list, totals, finder_texts{}, nullptr};
    storage.piece = piece_builder{};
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
    prepare_names(storage.names, list, context.texts);
    // An empty text occurs in every line, so then no line may be skipped.
    if (choice != scan_finder::per_line && !any_empty) {
        context.finder = choice == scan_finder::automatic ? best_finder() : forced_finder(choice);
    }
    return context;
}

void count_piece(scan_context& context) {
    piece_builder& piece = context.storage.piece;
    countline(std::string_view(context.storage.piece_text.data(), piece.text_length), context.actions, context.list,
              context.totals);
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

// Whether a line holds no carriage return and no zero byte before its line end but for a
// carriage return right before it.
bool clean_line(const char* line_begin, const char* line_end) {
    std::size_t length = static_cast<std::size_t>(line_end - line_begin);
    if (length > 0 && line_end[-1] == carriage_return) --length;
    return std::memchr(line_begin, carriage_return, length) == nullptr && std::memchr(line_begin, 0, length) == nullptr;
}

// Counts one whole line (`line_end` at its line feed). A clean line that fits one read is its
// own text, counted in place; any other goes through the exact splitting of line reads.
void process_line(scan_context& context, const char* line_begin, const char* line_end, bool clean) {
    std::size_t raw_length = static_cast<std::size_t>(line_end - line_begin);
    if (!clean || raw_length > longest_whole_line) {
        feed_all(context, line_begin, line_end + 1);
        return;
    }
    std::size_t text_length = raw_length > 0 && line_end[-1] == carriage_return ? raw_length - 1 : raw_length;
    countline(std::string_view(line_begin, text_length), context.actions, context.list, context.totals);
}

void scan_lines_each(scan_context& context, const char* begin, const char* end) {
    while (begin < end) {
        const char* line_end = static_cast<const char*>(std::memchr(begin, line_feed, static_cast<std::size_t>(end - begin)));
        process_line(context, begin, line_end, clean_line(begin, line_end));
        begin = line_end + 1;
    }
}

// Only lines that hold an action text, or a carriage return inside the line (which could join
// a text), can count; the finder skips every other line without looking at it line by line,
// and classifies the lines it stops in that can be counted in place. Returns where a byte 26
// ended the data, or null.
const char* scan_lines_found(scan_context& context, const char* begin, const char* end) {
    for (const char* at = begin; at < end;) {
        int found = 0;
        at = context.finder(context.texts, context.storage.names, at, end, longest_whole_line,
                            context.storage.found_lines.data(), found);
        count_found_lines(context.storage.found_lines.data(), found, context.list, context.totals);
        // The others go through the exact splitting of line reads; counting is in any order.
        for (int index = 0; index < found; ++index) {
            const found_line& line = context.storage.found_lines[static_cast<std::size_t>(index)];
            if (!line.classified) feed_all(context, line.begin, line.end + 1);
        }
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

const char* last_line_end(const char* begin, const char* end) {
    for (const char* at = end; at > begin; --at) {
        if (at[-1] == line_feed) return at - 1;
    }
    return nullptr;
}

// Where the first byte 26 in [begin, end) stands, or null.
const char* data_end_in(const char* begin, const char* end) {
    if (begin >= end) return nullptr;
    return static_cast<const char*>(std::memchr(begin, data_end_byte, static_cast<std::size_t>(end - begin)));
}

// Scans one block of capture; a line may run on into the next block. True when a byte 26
// ended the data: the bytes before it count as a last piece, nothing from it on. The finder
// stops at a byte 26 itself; only the bytes around its range are searched for one here.
bool scan_block(scan_context& context, const char* data, std::size_t size) {
    const char* at = data;
    const char* end = data + size;
    if (context.storage.piece.taken > 0) {
        // The piece in progress takes bytes up to the first line feed at most.
        const char* feed = static_cast<const char*>(std::memchr(at, line_feed, size));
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

void finish_scan(scan_context& context) {
    if (context.storage.piece.taken == 0) return;
    finish_piece(context.storage.piece, context.storage.piece_text.data());
    count_piece(context);  // a last line without a line end counts with every character
}

// Cuts a block at a byte 26, the end of the data; true when it held one.
bool cut_at_data_end(const char* data, std::size_t& size) {
    const void* data_end = std::memchr(data, data_end_byte, size);
    if (data_end == nullptr) return false;
    size = static_cast<std::size_t>(static_cast<const char*>(data_end) - data);
    return true;
}

// Applies the text-file rule to one block as read (escape sequences first when asked, then the
// byte 26) and scans what is left; true when a byte 26 ended the data.
bool scan_read_block(scan_context& context, ansi_state& escapes, bool strip, char* data, std::size_t size) {
    if (strip) size = strip_ansi(escapes, data, size);
    if (context.finder != nullptr) return scan_block(context, data, size);
    // The line-by-line path looks at every line anyway: its block is cut at a byte 26 first.
    bool data_ended = cut_at_data_end(data, size);
    scan_block(context, data, size);
    return data_ended;
}

// Where a parallel scan reads: a read of up to `size` bytes at `offset`, -1 on an error.
struct positional_source {
    platform::read_result (*read)(const void* context, std::uint64_t offset, char* destination, std::size_t size);
    const void* context;
};

// Reads a whole block at `offset`, or less at the end of the data; -1 on an error.
platform::read_result read_block(const positional_source& source, std::uint64_t offset, char* destination,
                                 std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        platform::read_result got = source.read(source.context, offset + filled, destination + filled, size - filled);
        if (got < 0) return -1;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<platform::read_result>(filled);
}

// What one chunk gave.
struct chunk_result {
    monster_list list;
    run_totals totals;
    bool data_ended = false;  // a byte 26 ended the data in it
    bool read_failed = false;
    bool ready = false;
    std::condition_variable free_again;  // the worker of the chunk after next in this slot waits on it
};

// Everything the threads of one parallel scan share.
struct parallel_scan {
    const positional_source& source;
    const action_table& actions;
    const monster_list& names;  // the names with fresh records: each chunk starts from them
    scan_options options;
    chunking cut;
    std::uint64_t chunk_count;
    std::atomic<std::uint64_t> next_chunk{0};
    std::atomic<std::uint64_t> bytes_scanned{0};  // read by the progress display
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable chunk_done;  // the merge waits on it
    std::uint64_t merged = 0;  // chunks merged so far, under `lock`
    std::vector<chunk_result>& results;  // a ring: chunk k in results[k % size]
};

// Scans chunk `index` into `result`. A chunk begins just after the first line feed at or after
// its nominal start (the first chunk at 0), and ends just after the first line feed at or after
// the next chunk's nominal start: so each line, and each piece a line read makes of it, lies
// wholly in one chunk, read exactly as from the start of the file. The last chunk reads on to
// the real end of the file, however far it has grown.
void scan_chunk(parallel_scan& scan, capture_storage& storage, std::uint64_t index, chunk_result& result) {
    const std::uint64_t begin = index * scan.cut.chunk_size;
    const bool last = index + 1 == scan.chunk_count;
    const std::uint64_t border = begin + scan.cut.chunk_size;
    const std::size_t block = scan.cut.block_size;
    scan_context context = make_context(storage, scan.actions, result.list, result.totals, scan.options.finder);
    ansi_state escapes = ansi_state::text;
    bool started = index == 0;
    for (std::uint64_t at = begin; !scan.stop.load(std::memory_order_relaxed); at += block) {
        platform::read_result got = read_block(scan.source, at, storage.block.data(), block);
        if (got < 0) {
            result.read_failed = true;
            return;
        }
        if (got == 0) break;
        char* data = storage.block.data();
        auto size = static_cast<std::size_t>(got);
        scan.bytes_scanned.fetch_add(size, std::memory_order_relaxed);
        if (!started) {  // the bytes up to the first line feed belong to the chunk before
            const char* feed = static_cast<const char*>(std::memchr(data, line_feed, size));
            if (feed == nullptr) {
                if (at + size >= border && !last) return;  // one line runs past the chunk: it is empty
                continue;
            }
            const auto skipped = static_cast<std::size_t>(feed + 1 - data);
            if (at + skipped > border && !last) return;
            data += skipped;
            size -= skipped;
            started = true;
        }
        bool at_border = false;
        const std::uint64_t data_at = at + static_cast<std::uint64_t>(data - storage.block.data());  // in the file
        if (!last && data_at + size > border) {
            // The chunk ends just after the first line feed at or after the border.
            const std::size_t from = data_at >= border ? 0 : static_cast<std::size_t>(border - data_at);
            const char* feed = static_cast<const char*>(std::memchr(data + from, line_feed, size - from));
            if (feed != nullptr) {
                size = static_cast<std::size_t>(feed + 1 - data);
                at_border = true;
            }
        }
        if (scan_read_block(context, escapes, scan.options.strip_ansi, data, size)) {
            result.data_ended = true;
            break;
        }
        if (at_border) break;
    }
    finish_scan(context);  // a last line without a line end, or the line a byte 26 cut
}

void run_worker(parallel_scan& scan, capture_storage& storage) {
    const std::uint64_t ring = scan.results.size();
    for (;;) {
        const std::uint64_t index = scan.next_chunk.fetch_add(1);
        if (index >= scan.chunk_count) return;
        chunk_result& result = scan.results[index % ring];
        {  // at most `ring` chunks ahead of the merge: memory stays fixed
            std::unique_lock<std::mutex> held(scan.lock);
            result.free_again.wait(held, [&] { return scan.stop.load() || index < scan.merged + ring; });
            if (scan.stop.load()) return;
        }
        result.list = scan.names;
        result.totals = run_totals{};
        result.data_ended = false;
        result.read_failed = false;
        scan_chunk(scan, storage, index, result);
        {
            std::lock_guard<std::mutex> held(scan.lock);
            result.ready = true;
        }
        scan.chunk_done.notify_one();
    }
}

// Merges the chunks in file order as they come: tallies up to the first byte 26, and a read
// error only where no byte 26 came before it, exactly as one thread reading from the start.
scan_status merge_chunks(parallel_scan& scan, monster_list& list, run_totals& totals, progress_sink progress) {
    const std::uint64_t ring = scan.results.size();
    scan_status status = scan_status::complete;
    for (std::uint64_t index = 0; index < scan.chunk_count; ++index) {
        chunk_result& result = scan.results[index % ring];
        {
            std::unique_lock<std::mutex> held(scan.lock);
            while (!result.ready) {
                scan.chunk_done.wait_for(held, std::chrono::milliseconds(100));
                if (progress.report != nullptr) progress.report(scan.bytes_scanned.load(), progress.context);
            }
        }
        if (progress.report != nullptr) progress.report(scan.bytes_scanned.load(), progress.context);
        if (result.read_failed) {
            status = scan_status::read_failed;
            break;
        }
        addtallies(list, totals, result.list, result.totals);
        if (result.data_ended) break;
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
    for (chunk_result& result : scan.results) result.free_again.notify_all();
    return status;
}

// Scans on `workers` threads; `started` is false when not one thread could be started, and then
// nothing was read or counted.
scan_status scan_in_parallel(const positional_source& source, std::uint64_t size, int workers, chunking cut,
                             const action_table& actions, monster_list& list, run_totals& totals,
                             scan_options options, progress_sink progress, bool& started) {
    const std::uint64_t chunk_count = std::max<std::uint64_t>(1, (size + cut.chunk_size - 1) / cut.chunk_size);
    workers = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(workers), chunk_count));
    // A block for each worker, made the first time a scan needs it and kept: memory stays fixed
    // however many captures are scanned. One parallel scan at a time uses them.
    static std::mutex storage_lock;
    static std::array<std::unique_ptr<capture_storage>, max_scan_workers> storages;
    std::lock_guard<std::mutex> storage_held(storage_lock);
    for (int worker = 0; worker < workers; ++worker) {
        auto& storage = storages[static_cast<std::size_t>(worker)];
        if (storage == nullptr) storage = std::make_unique<capture_storage>();
    }
    std::vector<chunk_result> results(static_cast<std::size_t>(2 * workers));
    // Every chunk counts from nothing; the list itself may hold the tallies of earlier captures.
    auto fresh = std::make_unique<monster_list>(list);
    resetrecords(*fresh);
    parallel_scan scan{source, actions, *fresh, options, cut, chunk_count, {}, {}, {}, {}, {}, 0, results};
    std::vector<std::thread> threads;
    {
        platform::signals_held quiet;  // workers start with signals blocked: a Ctrl-C is handled here, where progress is shown
        for (int worker = 0; worker < workers; ++worker) {
            try {
                threads.emplace_back(run_worker, std::ref(scan), std::ref(*storages[static_cast<std::size_t>(worker)]));
            } catch (const std::system_error&) {  // out of threads (a process limit): scan with those there are
                break;
            }
        }
    }
    if (threads.empty()) {  // not one: the caller scans on this thread instead
        started = false;
        return scan_status::complete;
    }
    started = true;
    scan_status status = merge_chunks(scan, list, totals, progress);
    for (std::thread& thread : threads) thread.join();
    return status;
}

// How many threads and what chunks for a file of `size` bytes.
chunking chunking_for(std::uint64_t size, int workers) {
    constexpr std::uint64_t smallest = 1 << 20;
    constexpr std::uint64_t largest = 64 << 20;
    std::uint64_t chunk = size / (static_cast<std::uint64_t>(workers) * 8);  // a few chunks a thread evens them out
    chunk = std::clamp(chunk, smallest, largest);
    chunk = (chunk + capture_block_size - 1) / capture_block_size * capture_block_size;
    return chunking{static_cast<std::size_t>(chunk), capture_block_size};
}

platform::read_result read_file_at(const void* context, std::uint64_t offset, char* destination, std::size_t size) {
    return platform::read_at(*static_cast<const platform::file_handle*>(context), offset, destination, size);
}

// Bytes in memory as a positional source, failing the reads that include one offset.
struct memory_source {
    std::string_view bytes;
    std::uint64_t failing_offset;
};

platform::read_result read_memory_at(const void* context, std::uint64_t offset, char* destination, std::size_t size) {
    const auto& memory = *static_cast<const memory_source*>(context);
    if (memory.failing_offset >= offset && memory.failing_offset - offset < size) return -1;
    if (offset >= memory.bytes.size()) return 0;
    std::size_t taken = std::min<std::size_t>(size, memory.bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(destination, memory.bytes.data() + offset, taken);
    return static_cast<platform::read_result>(taken);
}

capture_storage& storage_for_fallback() {
    static capture_storage storage;
    return storage;
}

int workers_for(int jobs) {
    int wanted = jobs > 0 ? jobs : platform::available_cores();
    return std::clamp(wanted, 1, max_scan_workers);
}

}  // namespace

scan_status scancapture(platform::file_handle capture_file, capture_storage& storage, const action_table& actions,
                        monster_list& list, run_totals& totals, scan_options options, progress_sink progress) {
    const std::uint64_t size = platform::file_size(capture_file);  // 0 for a pipe, a FIFO, a terminal
    const int workers = workers_for(options.jobs);
    // Only from the start of the file: a descriptor handed over part read (standard input) is
    // scanned from where it stands, by the one thread.
    if (workers > 1 && size >= parallel_minimum && platform::file_position(capture_file) == 0) {
        const positional_source source{read_file_at, &capture_file};
        bool started = false;
        scan_status status = scan_in_parallel(source, size, workers, chunking_for(size, workers), actions, list,
                                              totals, options, progress, started);
        if (started) return status;
    }
    scan_context context = make_context(storage, actions, list, totals, options.finder);
    ansi_state escapes = ansi_state::text;
    std::uint64_t bytes_read = 0;
    for (;;) {
        platform::read_result got = platform::read_bytes(capture_file, storage.block.data(), capture_block_size);
        if (got < 0) return scan_status::read_failed;
        if (got == 0) break;
        auto size = static_cast<std::size_t>(got);
        bytes_read += size;
        if (progress.report != nullptr) progress.report(bytes_read, progress.context);
        if (scan_read_block(context, escapes, options.strip_ansi, storage.block.data(), size)) break;
    }
    finish_scan(context);
    return scan_status::complete;
}

void scanmemory(std::string_view capture, std::size_t slice_size, capture_storage& storage,
                const action_table& actions, monster_list& list, run_totals& totals, scan_options options) {
    scan_context context = make_context(storage, actions, list, totals, options.finder);
    ansi_state escapes = ansi_state::text;
    slice_size = std::clamp<std::size_t>(slice_size, 1, capture_block_size);
    while (!capture.empty()) {
        std::size_t size = std::min(slice_size, capture.size());
        std::memcpy(storage.block.data(), capture.data(), size);
        capture.remove_prefix(size);
        if (scan_read_block(context, escapes, options.strip_ansi, storage.block.data(), size)) break;
    }
    finish_scan(context);
}

scan_status scanmemory_parallel(std::string_view capture, int workers, chunking cut, const action_table& actions,
                                monster_list& list, run_totals& totals, scan_options options,
                                std::uint64_t failing_offset) {
    const memory_source memory{capture, failing_offset};
    const positional_source source{read_memory_at, &memory};
    cut.block_size = std::clamp<std::size_t>(cut.block_size, 1, capture_block_size);
    cut.chunk_size = std::max(cut.block_size, cut.chunk_size / cut.block_size * cut.block_size);
    bool started = false;
    scan_status status = scan_in_parallel(source, capture.size(), std::clamp(workers, 1, max_scan_workers), cut,
                                          actions, list, totals, options, {}, started);
    if (!started) scanmemory(capture, cut.block_size, storage_for_fallback(), actions, list, totals, options);
    return status;
}

scan_status scancapture_baseline(byte_source& capture, line_buffer& buffer, const action_table& actions,
                                 monster_list& list, run_totals& totals) {
    for (;;) {
        line_read read = read_line(capture, buffer, line_buffer_size);
        if (read.status == read_status::none) return scan_status::complete;
        if (read.status == read_status::failed) return scan_status::read_failed;
        countline(std::string_view(buffer.data(), read.length), actions, list, totals);
    }
}

}  // namespace braxmore
