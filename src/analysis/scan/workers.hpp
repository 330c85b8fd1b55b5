// The worker threads every parallel scan shares, chunks of one capture or whole captures side
// by side: their fixed blocks, made once and kept from scan to scan, the ring of results they
// fill, and starting them.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

#include "analysis/scan/parallel_scan.hpp"
#include "analysis/scan/scan.hpp"
#include "analysis/tally/tally.hpp"
#include "sys/platform.hpp"

namespace braxmore {

/// Reads a whole block at `offset`, or less at the end of the data; -1 on an error.
platform::read_result read_block(const positional_source& source, std::uint64_t offset, char* destination,
                                 std::size_t size);

/// What one chunk, or one capture scanned whole, gave.
struct chunk_result {
    monster_list list{monster_list::rows_made_as_used{}};
    line_tally lines;
    bool data_ended = false;    // a byte 26 ended the data in it
    bool met_file_end = false;  // the file ended in it: a reading in order stops there
    bool read_failed = false;   // a read failed, or the worker could not go on
    bool ready = false;
    // The bytes the chunk's lines span: [begin, end), to the file's end when it is the last.
    std::uint64_t begin = 0;
    std::uint64_t end = UINT64_MAX;
    std::condition_variable free_again;  // the worker of the chunk a ring later waits on it
    // For a whole capture scanned side by side: its file, and why a read failed.
    platform::file_handle file;
    bool queued = false;  // opened, waiting for a worker
    int capture = -1;
    std::array<char, 160> failure{};
};

/// Chunk results a worker brings to the ring.
inline constexpr std::size_t results_per_worker = 2;

/// The fixed blocks of one worker: made the first time a scan needs them, and kept, so memory
/// stays fixed however many captures are scanned.
struct worker_blocks {
    capture_storage storage;
    std::array<chunk_result, results_per_worker> results;
};

/// The result slot of chunk or capture `index` in the ring the workers' blocks make: two a worker.
inline chunk_result& ring_slot(std::span<worker_blocks* const> blocks, std::uint64_t index) {
    const std::uint64_t slot = index % (blocks.size() * results_per_worker);
    return blocks[slot / results_per_worker]->results[slot % results_per_worker];
}

/// Held while a scan uses the kept blocks: they serve one scan at a time.
std::mutex& kept_blocks_lock();

/// The names of `list` with fresh records, each result's start: the list itself may hold the
/// tallies of earlier captures. Under kept_blocks_lock.
const monster_list& fresh_records(const monster_list& list);

/// Marks no result slot ready or queued: an earlier scan may have left some so.
void clear_slots(std::span<worker_blocks* const> blocks);

/// The blocks of up to `wanted` workers, made the first time they are needed and kept; fewer when
/// memory for more cannot be had. Under kept_blocks_lock.
std::span<worker_blocks* const> blocks_for(int wanted);

/// Starts a thread running `work(storage)` for each worker's blocks, as many as the system lets;
/// returns how many run. They start with every signal blocked: a Ctrl-C is handled on the
/// calling thread, where progress is shown.
template <typename Work>
std::size_t start_workers(std::array<std::thread, max_scan_workers>& threads, std::span<worker_blocks* const> blocks,
                          Work work) {
    platform::signals_held quiet;
    std::size_t running = 0;
    for (worker_blocks* worker : blocks) {
        try {
            threads[running] = std::thread(work, std::ref(worker->storage));
            ++running;
        } catch (const std::exception&) {  // out of threads or memory (a process limit): those there are
            break;
        }
    }
    return running;
}

}  // namespace braxmore
