/*
 * Scans several captures at once while the calling thread opens them and takes them back in index
 * order. An opened capture goes into its ring slot marked queued; a worker picks the lowest queued
 * one, scans it without the lock and marks it ready; the caller waits for that, hands the result
 * to the feed, and the slot can then serve a later capture. One mutex guards the queued and ready
 * marks, and between those marks a slot is left to one worker. The worker blocks outlive the scan,
 * so it holds their lock throughout.
 */
#include "analysis/scan/side_by_side.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <span>
#include <thread>

#include "analysis/scan/workers.hpp"

namespace braxmore {
namespace {

// Everything the threads of one side-by-side scan share.
struct side_by_side {
    const action_table& actions;
    const monster_list& names;
    scan_options options;
    std::span<worker_blocks* const> blocks;
    std::mutex lock;
    std::condition_variable queued;  // workers wait on it for a capture
    std::condition_variable done;    // the caller waits on it for the next one in order
    bool stop = false;               // under `lock`

    std::uint64_t ring() const { return blocks.size() * results_per_worker; }
    chunk_result& slot_of(int capture) { return ring_slot(blocks, static_cast<std::uint64_t>(capture)); }
};

// Scans one whole capture, from where it stands to its end, with the one-thread scan.
void scan_whole(side_by_side& scan, capture_storage& storage, chunk_result& result) {
    copy_records(result.list, scan.names);
    result.lines = line_tally{};
    scan_options one_thread = scan.options;
    one_thread.jobs = 1;
    result.read_failed = scan_capture_file(result.file, storage, scan.actions, result.list, result.lines, one_thread) ==
                         scan_status::read_failed;
    // One byte less than the array is copied, so its last byte stays zero and ends the text. Text
    // of an earlier failure may stay in the slot, so it means something only with `read_failed`.
    if (result.read_failed) std::strncpy(result.failure.data(), platform::failure_reason(), result.failure.size() - 1);
}

// The queued capture that comes first, or null. Under `lock`.
chunk_result* first_queued(side_by_side& scan) {
    chunk_result* first = nullptr;
    // Slot order is not capture order once the ring wraps: with 4 slots, capture 4 sits in slot 0
    // while 3 is still in slot 3, and the lower index must win because the caller waits for it
    // first.
    for (std::uint64_t slot = 0; slot < scan.ring(); ++slot) {
        chunk_result& result = ring_slot(scan.blocks, slot);
        if (result.queued && (first == nullptr || result.capture < first->capture)) first = &result;
    }
    return first;
}

void take_captures(side_by_side& scan, capture_storage& storage) {
    for (;;) {
        chunk_result* result = nullptr;
        {
            std::unique_lock<std::mutex> held(scan.lock);
            // A stop ends the wait with `result` still null, which is how the worker leaves. By
            // then the caller has waited for each capture it opened, so none is left queued.
            scan.queued.wait(held, [&] { return scan.stop || (result = first_queued(scan)) != nullptr; });
            if (result == nullptr) return;
            result->queued = false;
        }
        scan_whole(scan, storage, *result);
        {
            std::lock_guard<std::mutex> held(scan.lock);
            result->ready = true;
        }
        scan.done.notify_all();
    }
}

void run_side_by_side_worker(side_by_side& scan, capture_storage& storage) {
    try {
        take_captures(scan, storage);
    } catch (...) {  // a lock refused: the captures it would have taken are failed reads
        platform::note_out_of_resources();
        std::lock_guard<std::mutex> held(scan.lock);
        // The caller waits for ready on each capture it opened, so the queued ones must be marked
        // ready even though they were not scanned.
        while (chunk_result* result = first_queued(scan)) {
            result->queued = false;
            result->read_failed = true;
            std::strncpy(result->failure.data(), platform::failure_reason(), result->failure.size() - 1);
            result->ready = true;
        }
        scan.done.notify_all();
    }
}

}  // namespace

int scan_side_by_side(const capture_feed& feed, int workers, const action_table& actions, const monster_list& names,
                      scan_options options) {
    std::lock_guard<std::mutex> blocks_held(kept_blocks_lock());
    std::span<worker_blocks* const> blocks = blocks_for(std::clamp(workers, 1, max_scan_workers));
    if (blocks.empty()) return feed.first;
    side_by_side scan{actions, fresh_records(names), options, blocks, {}, {}, {}, false};
    clear_slots(blocks);
    std::array<std::thread, max_scan_workers> threads;
    const std::size_t running =
        start_workers(threads, blocks, [&scan](capture_storage& storage) { run_side_by_side_worker(scan, storage); });
    if (running == 0) return feed.first;
    // No more captures are open than the ring has slots, so no two share one: with 3 blocks, 6 may
    // be open, and capture 6 gets slot 0 only after capture 0 was taken. The cap keeps the value
    // within an int.
    const auto ahead = static_cast<int>(std::min<std::uint64_t>(scan.ring(), 1 << 20));
    int next_open = feed.first;
    int next_take = feed.first;
    int end = feed.count;
    while (next_take < end) {
        for (; next_open < end && next_open - next_take < ahead; ++next_open) {
            platform::file_handle file;
            if (feed.open(feed.context, next_open, file) != capture_open::opened) {
                end = next_open;
                break;
            }
            chunk_result& result = scan.slot_of(next_open);
            {
                std::lock_guard<std::mutex> held(scan.lock);
                result.file = file;
                result.capture = next_open;
                result.ready = false;
                result.queued = true;
            }
            scan.queued.notify_one();
        }
        if (next_take >= end) break;
        chunk_result& result = scan.slot_of(next_take);
        {
            std::unique_lock<std::mutex> held(scan.lock);
            while (!scan.done.wait_for(held, std::chrono::milliseconds(100), [&] { return result.ready; })) {
                if (feed.waiting != nullptr) feed.waiting(feed.context);
            }
        }
        // No lock is needed here: once a slot is ready, the workers leave it alone until it is
        // queued again.
        const bool go_on = feed.take(feed.context, next_take, result.file,
                                     result.read_failed ? scan_status::read_failed : scan_status::complete, result.list,
                                     result.lines, result.failure.data());
        ++next_take;
        if (!go_on) end = next_take;
    }
    // Captures opened beyond where the feed ended: their scans end, then they are closed.
    for (int capture = next_take; capture < next_open; ++capture) {
        chunk_result& result = scan.slot_of(capture);
        std::unique_lock<std::mutex> held(scan.lock);
        scan.done.wait(held, [&] { return result.ready; });
        held.unlock();
        feed.drop(feed.context, capture, result.file);
    }
    {
        // Set under the lock, so a worker that has just found nothing queued cannot go to sleep
        // and miss the wake-up.
        std::lock_guard<std::mutex> held(scan.lock);
        scan.stop = true;
    }
    scan.queued.notify_all();
    // The threads use `scan`, which lives in this stack frame, so they must end before the return.
    for (std::size_t worker = 0; worker < running; ++worker) threads[worker].join();
    return next_take < end ? next_take : end;
}

}  // namespace braxmore
