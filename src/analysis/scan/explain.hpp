// The scan that shows its work: every line that held an action text, with its number and what
// it counted as, in file order. One thread, line reads as the text-file rule makes them; the
// tallies are those of every other scan.
#pragma once

#include <cstdint>
#include <string_view>

#include "analysis/rules/actions.hpp"
#include "analysis/rules/classify.hpp"
#include "analysis/scan/scan.hpp"
#include "analysis/tally/tally.hpp"
#include "sys/platform.hpp"

namespace braxmore {

/// One line that held an action text.
struct explained_line {
    std::uint64_t number = 0;  // line feeds before it, plus one: a long line's pieces share it
    std::string_view text;     // the text as the line read gives it
    line_verdict verdict;
    bool cut = false;          // matched on its first longest_matched_line bytes only
    std::uint64_t length = 0;  // the whole line's bytes, its line end not counted, when cut
};

/// Where explained lines go, one call each, in file order.
struct explain_sink {
    void (*line)(const explained_line& line, void* context) = nullptr;
    void* context = nullptr;
};

/// Scans the open capture to its end as scan_capture_file does, and hands every line that held an
/// action text to `sink`.
scan_status explain_capture(platform::file_handle capture_file, capture_storage& storage, const action_table& actions,
                            monster_list& list, line_tally& lines, bool strip_ansi, explain_sink sink,
                            fight_tracking fights = {});

}  // namespace braxmore
