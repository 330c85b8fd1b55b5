// Entry points of the capture scan for tests, fuzz harnesses and the benchmark: the same scan
// over bytes held in memory, and the plain line-by-line reference it must equal.
#pragma once

#include <cstdint>
#include <string_view>

#include "analysis/actions.hpp"
#include "analysis/parallel_scan.hpp"
#include "analysis/scan.hpp"
#include "analysis/tally.hpp"
#include "sys/linereader.hpp"

namespace braxmore {

/// Scans bytes held in memory as if read from a file `slice_size` bytes at a time.
void scanmemory(std::string_view capture, std::size_t slice_size, capture_storage& storage, const action_table& actions,
                monster_list& list, line_tally& lines, scan_options options = {});

/// Scans bytes held in memory with `workers` threads in chunks, as the parallel scan of a file
/// does; a read whose bytes include `failing_offset` fails (~0: none).
scan_status scanmemory_parallel(std::string_view capture, int workers, chunking cut, const action_table& actions,
                                monster_list& list, line_tally& lines, scan_options options = {},
                                std::uint64_t failing_offset = ~std::uint64_t{0});

/// The plain scan, one line read at a time: the reference the fast scan must equal.
scan_status scancapture_baseline(byte_source& capture, line_buffer& buffer, const action_table& actions,
                                 monster_list& list, line_tally& lines);

}  // namespace braxmore
