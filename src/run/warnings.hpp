// The warnings of a run without dialogue: each one line on standard error, said once, when a
// count may be wrong though the run itself went well.
#pragma once

#include <string_view>

#include "analysis/actions.hpp"
#include "analysis/lettercase.hpp"
#include "analysis/tally.hpp"

namespace braxmore {

/// Warns of what in the weapon and monster files makes counts wrong: an empty text (it occurs in
/// every line), an empty monster name (it takes every line the names before it leave), a name
/// never counted because an earlier one occurs in it.
void say_setup_warnings(const action_table& actions, const monster_list& list, std::string_view weapon_file,
                        std::string_view monster_file);

/// Warns of what the scan found: texts no line counted as (with what a second look at the
/// captures' start found of them), lines that held a text and counted for nothing, and lines
/// with escape bytes when they were not removed.
void say_scan_warnings(const action_table& actions, const line_tally& lines, const text_search& second_look);

}  // namespace braxmore
