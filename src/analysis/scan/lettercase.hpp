// A second look at the start of a capture for the action texts that never counted and the listed
// names that never had an event: whether they occur there as typed, or in another letter case
// (the usual mistake in a weapon or monster file).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "analysis/rules/actions.hpp"
#include "analysis/rules/patterns.hpp"
#include "analysis/scan/scan.hpp"
#include "sys/platform.hpp"

namespace braxmore {

/// Bytes a run's second looks read at most, over all its captures.
inline constexpr std::uint64_t second_look_bytes = 64 << 20;

/// The texts looked for, and what was found of each.
struct text_search {
    std::array<bool, action_kinds> wanted{};
    std::array<bool, action_kinds> as_typed{};    // before the data's end (a byte 26)
    std::array<bool, action_kinds> other_case{};  // only in another ASCII letter case
    // Only after a byte 26, which ends the data, in the capture `after_data_end_file` names.
    std::array<bool, action_kinds> after_data_end{};
    std::array<std::array<char, 1024>, action_kinds> after_data_end_file{};
    // The same for the names of a list, a bit each (bit i: name i).
    std::uint64_t names_wanted = 0;
    std::uint64_t names_as_typed = 0;
    std::uint64_t names_other_case = 0;
    std::uint64_t bytes_left = second_look_bytes;  // what the run's second looks may still read
    // The first capture that could not be read again (a pipe): its texts were not looked for
    // in other letter cases.
    std::array<char, 256> unread_capture{};
    // With pattern rules: the rules that never counted, and for each the first capture line it
    // matches that an earlier rule took (its number, 0 for none, and that rule's file line).
    std::array<bool, max_rules> rules_wanted{};
    std::array<std::uint64_t, max_rules> beaten_line{};
    std::array<int, max_rules> beaten_by{};
    std::array<std::array<char, 256>, max_rules> beaten_file{};
};
static_assert(max_monsters <= 64);

/// Searches the start of a regular file, read at offsets so that its position stays, for each
/// wanted text of `actions` and wanted name of `list`, as typed and ignoring ASCII letter case up to its first byte 26,
/// and as typed after it, reading no more than the search has left; stops early once every wanted text was found.
/// `name` names the file for a text found only after the byte 26. False when a read failed (what was found stands).
bool search_texts(platform::file_handle file, capture_storage& storage, const action_table& actions,
                  const monster_list& list, text_search& search, std::string_view name);

/// Reads the start of a regular file line by line, as the pattern scan reads lines (escape
/// sequences removed when `strip`, up to a byte 26), for each wanted rule of `set`: the first line
/// it matches that an earlier rule matches too, which that one took. `name` names the file. False
/// when a read failed (what was found stands).
bool search_beaten_rules(platform::file_handle file, capture_storage& storage, const pattern_set& set, bool strip,
                         text_search& search, std::string_view name);

}  // namespace braxmore
