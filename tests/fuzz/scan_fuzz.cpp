// The capture scan on any capture, weapon texts and names: the fast scan (every vector finder,
// the portable path, any block slicing) must equal the plain baseline, and the tallies must
// keep their invariants.
//
// Input: a header of texts separated by byte 0xFF: five action texts (an absent one when
// fewer), then names; the header ends at the first 0xFE byte; then one byte for the slice
// size; the rest is the capture. Texts are made as the tool makes them, from one line read:
// cut at a line feed, a byte 26 or a zero byte, carriage returns dropped.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/scan/scan.hpp"
#include "support/scan_testing.hpp"
#include "support/tally_check.hpp"

namespace {
using namespace braxmore;

struct setup {
    action_table actions;
    // On the heap: a list is larger than a thread's stack on some systems (1 MiB on Windows).
    std::unique_ptr<monster_list> owned = std::make_unique<monster_list>();
    monster_list& list = *owned;

    setup() = default;
    setup(const setup& other)
        : actions(other.actions), owned(std::make_unique<monster_list>(*other.owned)), list(*owned) {}
};

std::unique_ptr<capture_storage> storage = std::make_unique<capture_storage>();

void parse_header(std::string_view header, setup& into) {
    int field = 0;
    while (field < action_kinds + max_monsters) {
        std::size_t cut = header.find('\xff');
        std::string text;
        for (char byte : header.substr(0, cut)) {
            if (byte == '\n' || byte == 26 || byte == 0) break;
            if (byte != '\r') text += byte;
        }
        text.resize(std::min(text.size(), text_size - 1));
        if (field < action_kinds) {
            std::memcpy(into.actions.action_string[static_cast<std::size_t>(field)].data(), text.data(), text.size());
            into.actions.present[static_cast<std::size_t>(field)] = true;
        } else {
            monster_tally& record = into.list.monsters[static_cast<std::size_t>(into.list.monster_count++)];
            std::memcpy(record.monster_name.data(), text.data(), text.size());
        }
        ++field;
        if (cut == std::string_view::npos) break;
        header.remove_prefix(cut + 1);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t header_end = input.find('\xfe');
    if (header_end == std::string_view::npos || header_end + 1 >= input.size()) return 0;
    setup base;
    parse_header(input.substr(0, header_end), base);
    std::size_t slice = 1 + static_cast<unsigned char>(input[header_end + 1]);
    std::string_view capture = input.substr(header_end + 2);

    setup expected = base;
    line_tally expected_totals;
    start_totals(expected.list, expected_totals);
    expected.list.monster_count = base.list.monster_count;
    reset_records(expected.list);
    auto source = std::make_unique<byte_source>();
    attach_memory(*source, capture.data(), capture.size());
    line_buffer buffer{};
    if (scan_capture_baseline(*source, buffer, expected.actions, expected.list, expected_totals) !=
        scan_status::complete) {
        std::abort();
    }
    expected_totals.escape_lines = escape_lines_in(capture);
    std::string why;
    if (!testing_support::tallies_consistent(expected.list, expected_totals, why)) std::abort();

    for (scan_finder finder :
         {scan_finder::automatic, scan_finder::narrow, scan_finder::wide, scan_finder::widest, scan_finder::per_line}) {
        for (std::size_t slice_size : {slice, capture_block_size}) {
            setup fast = base;
            line_tally totals;
            start_totals(fast.list, totals);
            fast.list.monster_count = base.list.monster_count;
            reset_records(fast.list);
            scanmemory(capture, slice_size, *storage, fast.actions, fast.list, totals, scan_options{finder});
            if (!testing_support::same_tallies(fast.list, totals, expected.list, expected_totals)) std::abort();
        }
    }
    // The parallel scan, with chunk borders wherever the slice byte puts them.
    for (int workers : {2, 5}) {
        setup parallel = base;
        line_tally totals;
        start_totals(parallel.list, totals);
        parallel.list.monster_count = base.list.monster_count;
        reset_records(parallel.list);
        const std::size_t block = 1 + slice % 7;
        if (scanmemory_parallel(capture, workers, chunking{block * (1 + slice % 5), block}, parallel.actions,
                                parallel.list, totals) != scan_status::complete) {
            std::abort();
        }
        if (!testing_support::same_tallies(parallel.list, totals, expected.list, expected_totals)) std::abort();
    }
    return 0;
}
