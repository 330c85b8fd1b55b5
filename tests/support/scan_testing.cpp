/*
 * Scans captures held in memory. scanmemory copies the bytes slice by slice into a storage block
 * and feeds one context, which finish_scan closes. scanmemory_parallel offers the same bytes as a
 * positional source that can fail or end early, and turns to scanmemory if the parallel scan
 * reports that it did not start. Its calls share one static storage, so two of them must not run
 * at once. The baseline and escape_lines_in go line by line instead and give results to compare
 * with.
 */
#include "support/scan_testing.hpp"

#include <algorithm>
#include <cstring>

#include "analysis/lines/ansi.hpp"
#include "analysis/rules/classify.hpp"
#include "analysis/scan/scan_context.hpp"

namespace braxmore {
namespace {

// Bytes in memory as a positional source, failing the reads that include one offset and
// ending at the start of a vanished stretch.
struct memory_source {
    std::string_view bytes;
    std::uint64_t failing_offset;
    vanished_bytes vanished;
    memory_reads* reads;
};

platform::read_result read_memory_at(const void* context, std::uint64_t offset, char* destination, std::size_t size) {
    const auto& memory = *static_cast<const memory_source*>(context);
    // Subtracting after the comparison avoids an overflow of offset + size. With failing_offset
    // 10, a read of 3 at 8 fails (2 < 3) and a read of 2 passes.
    if (memory.failing_offset >= offset && memory.failing_offset - offset < size) return -1;
    std::uint64_t end = memory.bytes.size();
    // Reads from `to` on still see the whole capture. With 100 bytes, from 40 and to 60, a read of
    // 20 at 30 gives 10 bytes, at 50 none, at 60 all 20.
    if (offset < memory.vanished.to) end = std::min(end, memory.vanished.from);
    if (offset >= end) return 0;
    std::size_t taken = std::min<std::size_t>(size, static_cast<std::size_t>(end - offset));
    std::memcpy(destination, memory.bytes.data() + offset, taken);
    if (memory.reads != nullptr) {
        // Failed reads and reads at the end have returned by now, so they are not counted.
        memory.reads->reads.fetch_add(1);
        memory.reads->bytes.fetch_add(taken);
    }
    return static_cast<platform::read_result>(taken);
}

capture_storage& storage_for_fallback() {
    static capture_storage storage;
    return storage;
}

}  // namespace

void scanmemory(std::string_view capture, std::size_t slice_size, capture_storage& storage, const action_table& actions,
                monster_list& list, line_tally& lines, scan_options options) {
    scan_context context = make_context(storage, actions, list, lines, options.finder);
    context.fights = options.fights;
    // Kept outside the loop so that the state carries over when a slice ends inside an escape
    // sequence.
    ansi_state escapes = ansi_state::text;
    // A slice of 0 would never shrink the capture and loop forever; a larger one must still fit
    // the block.
    slice_size = std::clamp<std::size_t>(slice_size, 1, capture_block_size);
    while (!capture.empty()) {
        std::size_t size = std::min(slice_size, capture.size());
        std::memcpy(storage.block.data(), capture.data(), size);
        capture.remove_prefix(size);
        if (scan_read_block(context, escapes, options.strip_ansi, storage.block.data(), size)) break;
    }
    finish_scan(context);
}

scan_status scanmemory_parallel(std::string_view capture, int workers, chunking cut, const action_table& actions,
                                monster_list& list, line_tally& lines, scan_options options,
                                std::uint64_t failing_offset, vanished_bytes vanished, progress_sink progress,
                                memory_reads* reads) {
    const memory_source memory{capture, failing_offset, vanished, reads};
    const positional_source source{read_memory_at, &memory};
    cut.block_size = std::clamp<std::size_t>(cut.block_size, 1, capture_block_size);
    // Rounds down to whole blocks, but at least one: with blocks of 100, a chunk of 250 becomes
    // 200 and one of 50 becomes 100.
    cut.chunk_size = std::max(cut.block_size, cut.chunk_size / cut.block_size * cut.block_size);
    bool started = false;
    scan_status status = scan_in_parallel(source, capture.size(), std::clamp(workers, 1, max_scan_workers), cut,
                                          actions, list, lines, options, progress, storage_for_fallback(), started);
    // This path reads the capture directly, so failing_offset, vanished and reads play no part in
    // it.
    if (!started) scanmemory(capture, cut.block_size, storage_for_fallback(), actions, list, lines, options);
    return status;
}

tally escape_lines_in(std::string_view capture) {
    capture = capture.substr(0, capture.find('\x1a'));
    tally lines = 0;
    while (!capture.empty()) {
        // A last line without a line feed ends at the capture's size, and the removal below is
        // capped to match.
        const std::size_t end = std::min(capture.find('\n'), capture.size());
        if (capture.substr(0, end).find('\x1b') != std::string_view::npos) ++lines;
        capture.remove_prefix(std::min(end + 1, capture.size()));
    }
    return lines;
}

scan_status scan_capture_baseline(byte_source& capture, line_buffer& buffer, const action_table& actions,
                                  monster_list& list, line_tally& lines) {
    for (;;) {
        line_read read = read_line(capture, buffer, line_buffer_size);
        if (read.status == read_status::none) return scan_status::complete;
        if (read.status == read_status::failed) return scan_status::read_failed;
        // took_line_end is not looked at, so a line too long for the buffer is counted piece by
        // piece.
        count_line(std::string_view(buffer.data(), read.length), actions, list, lines);
    }
}

}  // namespace braxmore
