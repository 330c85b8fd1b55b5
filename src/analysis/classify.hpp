// Counting capture lines: the one rule that turns a line's action kind, monster and damage into
// what it adds to the tallies, for every scan path.
#pragma once

#include <string_view>

#include "analysis/actions.hpp"
#include "analysis/finder.hpp"
#include "analysis/tally.hpp"

namespace braxmore {

/// Counts one line, testing texts and names with plain substring searches.
void countline(std::string_view line, const action_table& actions, monster_list& list, line_tally& lines);

/// Counts the classified lines among `count` lines a vector finder found.
void count_found_lines(const found_line* found, int count, monster_list& list, line_tally& lines);

}  // namespace braxmore
