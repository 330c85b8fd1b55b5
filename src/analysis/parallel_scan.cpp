#include "analysis/parallel_scan.hpp"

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
#include "analysis/scan_context.hpp"
#include "sys/textbytes.hpp"

namespace braxmore {
namespace {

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
    line_tally lines;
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
    std::uint64_t merged = 0;            // chunks merged so far, under `lock`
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
    scan_context context = make_context(storage, scan.actions, result.list, result.lines, scan.options.finder);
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
        result.lines = line_tally{};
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
scan_status merge_chunks(parallel_scan& scan, monster_list& list, line_tally& lines, progress_sink progress) {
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
        addtallies(list, lines, result.list, result.lines);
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
                             progress_sink progress, bool& started) {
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
        platform::signals_held
            quiet;  // workers start with signals blocked: a Ctrl-C is handled here, where progress is shown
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
    scan_status status = merge_chunks(scan, list, lines, progress);
    for (std::thread& thread : threads) thread.join();
    return status;
}

}  // namespace braxmore
