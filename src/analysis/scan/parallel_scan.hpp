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

}  // namespace braxmore
