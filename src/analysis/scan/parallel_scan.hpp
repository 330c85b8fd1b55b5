// The parallel scan of a capture that can be read at any offset: line-aligned chunks on worker
// threads, merged in file order, so that the tallies are those of one thread reading it in order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/rules/actions.hpp"
#include "analysis/scan/scan.hpp"
#include "analysis/tally/tally.hpp"
#include "sys/platform.hpp"
#include "sys/progress_sink.hpp"

namespace braxmore {

/// Where a parallel scan reads: a read of up to `size` bytes at `offset`, -1 on an error; safe to
/// call from several threads at once.
struct positional_source {
    platform::read_result (*read)(const void* context, std::uint64_t offset, char* destination, std::size_t size);
    const void* context;
};

/// How a parallel scan cuts its capture.
struct chunking {
    std::size_t chunk_size = 0;  // bytes a chunk holds before its border moves to the next line feed
    std::size_t block_size = 0;  // bytes read at a time, on a grid of this size from the start
};

/// The chunks for a capture of `size` bytes scanned on `workers` threads.
chunking chunking_for(std::uint64_t size, int workers);

/// Scans `size` bytes of `source` on up to `workers` threads; `started` is false when not one
/// thread could be started, and then nothing was read or counted. A chunk whose new names ran
/// past the rows a list holds is counted again on the calling thread, in `recount`.
scan_status scan_in_parallel(const positional_source& source, std::uint64_t size, int workers, chunking cut,
                             const action_table& actions, monster_list& list, line_tally& lines, scan_options options,
                             progress_sink progress, capture_storage& recount, bool& started);

/// What the caller of scan_side_by_side tells of one capture it opens.
enum class capture_open { opened, large, failed };

/// The captures of a run, handed out and taken back in order on the calling thread.
struct capture_feed {
    /// Opens capture `index`: opened (then `file` is to be scanned whole by one thread), large
    /// (to be scanned by the caller, in chunks: the feed ends before it) or failed (the feed ends).
    capture_open (*open)(void* context, int index, platform::file_handle& file) = nullptr;
    /// Takes back capture `index` with what its scan gave and the reason of a failed read;
    /// false ends the feed.
    bool (*take)(void* context, int index, platform::file_handle file, scan_status status, const monster_list& list,
                 const line_tally& lines, const char* failure) = nullptr;
    /// Closes capture `index`, opened but not taken because the feed ended before it.
    void (*drop)(void* context, int index, platform::file_handle file) = nullptr;
    /// Called about ten times a second while the next capture in order is still being scanned
    /// (null: nothing is called), for a progress display.
    void (*waiting)(void* context) = nullptr;
    void* context = nullptr;
    int first = 0;  // the index of the first capture to open
    int count = 0;  // the index after the last
};

/// Scans whole captures side by side on up to `workers` threads, each capture from where it
/// stands to its end on one thread into fresh records of `names`, opening them a few ahead and
/// taking them back strictly in order. Returns the index of the capture the feed ended at: the
/// count when all were taken, else one that was large or failed to open, or the one after a
/// take that said stop.
int scan_side_by_side(const capture_feed& feed, int workers, const action_table& actions, const monster_list& names,
                      scan_options options);

}  // namespace braxmore
