// The scan of a capture that is still being written (--follow): read as far as it goes each
// time, lines counted once their line feed has arrived, a half-written one waiting.
#pragma once

#include <cstdint>

#include "analysis/lines/ansi.hpp"
#include "analysis/scan/scan.hpp"
#include "analysis/scan/scan_context.hpp"
#include "sys/platform.hpp"

namespace braxmore {

/// A growing scan: its context lives as long as the following.
struct growing_scan {
    scan_context context;
    bool strip_ansi = false;
    ansi_state escapes = ansi_state::text;
    std::uint64_t bytes_read = 0;  // of the file now followed
    bool data_ended = false;       // a byte 26 ended the data: nothing more is read
};

/// A growing scan into `list` and `lines`, from the start of a line.
growing_scan start_growing(capture_storage& storage, const action_table& actions, monster_list& list, line_tally& lines,
                           scan_options options);

/// Reads the open file from where it stands to its present end, counting what it holds; with a
/// `more`, at most about `most` bytes, and `more` says whether it stopped before the end.
scan_status read_growing(growing_scan& scan, platform::file_handle capture_file, std::uint64_t most = UINT64_MAX,
                         bool* more = nullptr);

/// Reads a stream (a FIFO) as far as bytes wait in it, counting what it holds; `ended` is set when
/// its writer has gone.
scan_status read_growing_stream(growing_scan& scan, platform::file_handle capture_file, bool& ended);

/// Starts again from nothing (the file was cut short): the line in progress is dropped.
void restart_growing(growing_scan& scan);

/// Ends the scan of one file: a last line without its line end counts with every character, and
/// a next file (the client's new log) is read from its start.
void finish_growing(growing_scan& scan);

}  // namespace braxmore
