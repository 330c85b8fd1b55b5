// Counting one capture line: its action kind, its monster, its damage.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "analysis/actions.hpp"
#include "analysis/finder.hpp"
#include "analysis/tally.hpp"

namespace braxmore {

/// Counts one line, testing texts and names with plain substring searches.
void countline(std::string_view line, const action_table& actions, monster_list& list, run_totals& totals);

/// Counts the classified lines among `count` lines a vector finder found.
void count_found_lines(const found_line* lines, int count, monster_list& list, run_totals& totals);

/// A text prepared for quick rejection: byte pairs it must contain, and the character to search for.
struct text_probe {
    std::string_view text;
    std::array<std::uint16_t, 4> pairs{};  // a text shorter than 2 repeats the pair of two zero bytes
    bool has_pairs = false;
    std::uint8_t anchor = 0;
};

/// The action texts and names of one scan, prepared, and which byte pairs the current line holds.
struct line_matcher {
    // pair_stamp[pair] == stamp when the current line holds that pair of bytes; a new line takes
    // a new stamp, so nothing is cleared per line.
    std::array<std::uint16_t, 65536> pair_stamp{};
    std::uint16_t stamp = 0;
    std::array<text_probe, action_kinds> texts{};
    std::array<bool, action_kinds> present{};
    std::array<text_probe, max_monsters> names{};
    int name_count = 0;
};

/// Prepares the matcher for the weapon's texts and the monster list.
void prepare_matcher(line_matcher& matcher, const action_table& actions, const monster_list& list);

/// Counts one line as countline does, rejecting most texts and names by their byte pairs.
void countline_prepared(line_matcher& matcher, std::string_view line, monster_list& list, run_totals& totals);

}  // namespace braxmore
