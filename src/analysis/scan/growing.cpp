/*
 * Feeds newly arrived bytes, block by block, to the same block scan each time. What must outlast a
 * call stays in the growing_scan: the unfinished line, the escape state and whether the data
 * ended. Reading therefore resumes mid-line or mid-sequence, and reaching the present end does not
 * finish the scan; only finish_growing does.
 */
#include "analysis/scan/growing.hpp"

#include "analysis/scan/pattern_scan.hpp"

namespace braxmore {

growing_scan start_growing(capture_storage& storage, const action_table& actions, monster_list& list, line_tally& lines,
                           scan_options options) {
    growing_scan scan{make_context(storage, actions, list, lines, options.finder), options.strip_ansi, ansi_state::text,
                      0, false};
    scan.context.fights = options.fights;
    return scan;
}

scan_status read_growing(growing_scan& scan, platform::file_handle capture_file, std::uint64_t most, bool* more) {
    capture_storage& storage = scan.context.storage;
    if (more != nullptr) *more = false;
    for (std::uint64_t taken = 0; !scan.data_ended;) {
        // Tested before a read, never within one, so a call may pass `most` by nearly a block:
        // with `most` 1 a full block is still read. Stopping here sets `more` even if the file
        // ends exactly there; the next call then reads 0 bytes.
        if (taken >= most) {
            if (more != nullptr) *more = true;
            break;
        }
        const platform::read_result got = platform::read_bytes(capture_file, storage.block.data(), capture_block_size);
        if (got < 0) return scan_status::read_failed;
        if (got == 0) break;
        scan.bytes_read += static_cast<std::uint64_t>(got);
        taken += static_cast<std::uint64_t>(got);
        scan.data_ended = scan_read_block(scan.context, scan.escapes, scan.strip_ansi, storage.block.data(),
                                          static_cast<std::size_t>(got));
    }
    return scan_status::complete;
}

scan_status read_growing_stream(growing_scan& scan, platform::file_handle capture_file, bool& ended) {
    capture_storage& storage = scan.context.storage;
    // Asked before every read, since reading an empty stream whose writer is still there would
    // block the caller.
    while (!scan.data_ended && platform::read_would_not_wait(capture_file)) {
        const platform::read_result got = platform::read_bytes(capture_file, storage.block.data(), capture_block_size);
        if (got < 0) return scan_status::read_failed;
        if (got == 0) {
            ended = true;
            break;
        }
        scan.bytes_read += static_cast<std::uint64_t>(got);
        scan.data_ended = scan_read_block(scan.context, scan.escapes, scan.strip_ansi, storage.block.data(),
                                          static_cast<std::size_t>(got));
    }
    return scan_status::complete;
}

void restart_growing(growing_scan& scan) {
    // The piece is emptied without being counted, unlike in finish_growing.
    scan.context.storage.piece = piece_builder{};
    scan.context.escape_line_counted = false;
    scan.context.at_data_start = true;  // the file read again from its start
    drop_pattern_lines(scan.context);
    scan.escapes = ansi_state::text;
    scan.bytes_read = 0;
    scan.data_ended = false;
}

void finish_growing(growing_scan& scan) {
    // Must come before the resets, while the context still holds the last line.
    finish_scan(scan.context);
    scan.context.escape_line_counted = false;
    scan.escapes = ansi_state::text;
    scan.bytes_read = 0;
}

}  // namespace braxmore
