// Counting one capture line: its action kind, its monster, its damage.
#pragma once

#include <string_view>

#include "analysis/actions.hpp"
#include "analysis/tally.hpp"

namespace braxmore {

/// Counts one line, testing texts and names with plain substring searches.
void countline(std::string_view line, const action_table& actions, monster_list& list, run_totals& totals);

/// The action kind of a line: the first whose text occurs in it, or -1.
int actionkind(std::string_view line, const action_table& actions);

/// Counts a line of known action kind against the monster list.
void countkind(std::string_view line, int kind, monster_list& list, run_totals& totals);

}  // namespace braxmore
