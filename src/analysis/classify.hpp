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

}  // namespace braxmore
