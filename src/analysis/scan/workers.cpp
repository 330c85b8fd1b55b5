/*
 * Holds the storage that parallel scans reuse, and reads whole blocks from a positional source.
 * The record list and the worker blocks are static and handed out by reference, so a caller keeps
 * kept_blocks_lock for as long as it uses them. Blocks once made are not freed here, and a later
 * call makes just those still lacking.
 */
#include "analysis/scan/workers.hpp"

#include <new>

#include "sys/faults.hpp"

namespace braxmore {

platform::read_result read_block(const positional_source& source, std::uint64_t offset, char* destination,
                                 std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        // A read may give fewer bytes than asked, so the rest is asked for again: 60 of 100 bytes
        // leads to a read of 40 at `offset` + 60.
        platform::read_result got = source.read(source.context, offset + filled, destination + filled, size - filled);
        if (got < 0) return -1;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<platform::read_result>(filled);
}

std::mutex& kept_blocks_lock() {
    static std::mutex lock;
    return lock;
}

const monster_list& fresh_records(const monster_list& list) {
    static monster_list fresh{monster_list::rows_made_as_used{}};
    copy_records(fresh, list);
    reset_records(fresh);
    return fresh;
}

// No result slot is ready or queued: an earlier scan may have left some so.
void clear_slots(std::span<worker_blocks* const> blocks) {
    for (worker_blocks* worker : blocks) {
        for (chunk_result& result : worker->results) {
            result.ready = false;
            result.queued = false;
        }
    }
}

std::span<worker_blocks* const> blocks_for(int wanted) {
    static std::array<worker_blocks*, max_scan_workers> kept{};
    int had = 0;
    // Stops at the first block that cannot be had, so the span holds no null.
    for (; had < wanted; ++had) {
        worker_blocks*& blocks = kept[static_cast<std::size_t>(had)];
        if (faults::planned_failure(faults::fault_point::allocate)) break;
        if (blocks == nullptr) blocks = new (std::nothrow) worker_blocks;
        if (blocks == nullptr) break;
    }
    return std::span<worker_blocks* const>(kept.data(), static_cast<std::size_t>(had));
}

}  // namespace braxmore
