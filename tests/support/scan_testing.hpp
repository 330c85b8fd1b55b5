// Entry points of the capture scan for tests, fuzz harnesses and the benchmark: the same scan
// over bytes held in memory, and the plain line-by-line reference it must equal.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "analysis/rules/actions.hpp"
#include "analysis/scan/parallel_scan.hpp"
#include "analysis/scan/scan.hpp"
#include "analysis/scan/side_by_side.hpp"
#include "analysis/tally/tally.hpp"
#include "sys/linereader.hpp"
#include "sys/progress_sink.hpp"

namespace braxmore {

/// Scans bytes held in memory as if read from a file `slice_size` bytes at a time.
void scanmemory(std::string_view capture, std::size_t slice_size, capture_storage& storage, const action_table& actions,
                monster_list& list, line_tally& lines, scan_options options = {});

/// A stretch of bytes in memory where a read finds the end of the file, as when the file was cut
/// short to `from` after the reads from `to` on had been made (~0: none).
struct vanished_bytes {
    std::uint64_t from = ~std::uint64_t{0};
    std::uint64_t to = ~std::uint64_t{0};
};

/// What reading bytes in memory did: the reads made and the bytes they gave.
struct memory_reads {
    std::atomic<std::uint64_t> reads{0};
    std::atomic<std::uint64_t> bytes{0};
};

/// Scans bytes held in memory with `workers` threads in chunks, as the parallel scan of a file
/// does; a read whose bytes include `failing_offset` fails (~0: none), the `vanished` bytes read
/// as the end of the file, and `reads`, when given, counts what was read.
scan_status scanmemory_parallel(std::string_view capture, int workers, chunking cut, const action_table& actions,
                                monster_list& list, line_tally& lines, scan_options options = {},
                                std::uint64_t failing_offset = ~std::uint64_t{0}, vanished_bytes vanished = {},
                                progress_sink progress = {}, memory_reads* reads = nullptr);

/// The lines of a capture held in memory that hold an escape byte before the first byte 26: the
/// reference for the count the scans keep when escape sequences are not removed.
tally escape_lines_in(std::string_view capture);

/// The plain scan, one line read at a time: the reference the fast scan must equal, but for the
/// escape lines, which it leaves to escape_lines_in.
scan_status scan_capture_baseline(byte_source& capture, line_buffer& buffer, const action_table& actions,
                                  monster_list& list, line_tally& lines);

}  // namespace braxmore
