// The capture scan: every line of the capture file classified and tallied.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/rules/actions.hpp"
#include "analysis/rules/patterns.hpp"
#include "analysis/scan/fights.hpp"
#include "analysis/tally/rows.hpp"
#include "analysis/tally/tally.hpp"
#include "analysis/vector/finder.hpp"
#include "sys/linereader.hpp"
#include "sys/platform.hpp"
#include "sys/progress_sink.hpp"

namespace braxmore {

/// Bytes of capture read at a time.
inline constexpr std::size_t capture_block_size = 128 * 1024;

/// Bytes after a block that vector loads may touch; always zero.
inline constexpr std::size_t capture_block_padding = 256;
static_assert(capture_block_padding >= finder_overread);

/// Fixed storage of the scan: the block and the line read that runs across blocks. The block
/// starts on a page: the system copies into a block that does not several times slower.
struct capture_storage {
    alignas(4096) std::array<char, capture_block_size + capture_block_padding> block{};
    piece_builder piece;
    line_buffer piece_text{};
    finder_names names;
    std::array<found_line, found_batch> found_lines{};
    // The pieces of a long line, each followed by a line feed, for the vector finder; written
    // before it is read.
    std::array<char, 16 * 1024 + finder_overread> long_line_pieces;
    std::array<found_line, found_batch> found_pieces;
    // The pieces of long lines classified where they stand in the block, its first text whole
    // in each, not yet counted.
    std::array<found_line, found_batch> pieces_in_place;
    // For pattern rules: the start of a line that runs on into the next block, and the rows of
    // the names the scan has met. Neither is read before it is written: left unmade, they cost
    // no memory in a scan without rules.
    std::array<char, longest_matched_line + 1> carried_line;
    row_index row_lookup;
};

/// How the scan finds the lines worth classifying.
enum class scan_finder {
    automatic,  // the fastest vector search for action texts this processor has
    per_line,   // every line looked at in turn (the portable path)
    narrow,     // for tests: the 16-byte vector finder (SSE2, NEON), or per line where there is none
    wide,       // for tests: the 32-byte one (AVX2), or per line where it does not run
    widest,     // for tests: the 64-byte one (AVX-512), or per line where it does not run
};

/// Most threads one scan runs.
inline constexpr int max_scan_workers = 64;

/// Regular files smaller than this are scanned on one thread: more do not pay.
inline constexpr std::uint64_t parallel_minimum = 8 * 1024 * 1024;

/// How a scan reads its capture.
struct scan_options {
    scan_finder finder = scan_finder::automatic;
    bool strip_ansi = false;  // remove ANSI escape sequences before the text-file rule applies
    int jobs = 0;             // threads at most; 0: one for every core this process may use
    fight_tracking fights{};  // with a store: the capture is split into fights, on one thread
};

/// How a scan ended.
enum class scan_status { complete, read_failed };

/// Scans the open capture file to its end, adding to the records and the line counts; `progress`
/// is told the bytes read after every block.
scan_status scan_capture_file(platform::file_handle capture_file, capture_storage& storage, const action_table& actions,
                              monster_list& list, line_tally& lines, scan_options options = {},
                              progress_sink progress = {});

}  // namespace braxmore
