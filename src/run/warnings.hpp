// The warnings of a run without dialogue: each one line on standard error, said once, when a
// count may be wrong though the run itself went well.
#pragma once

#include <string_view>

#include "analysis/rules/actions.hpp"
#include "analysis/scan/lettercase.hpp"
#include "analysis/tally/tally.hpp"
#include "run/capture_step.hpp"

namespace braxmore {

/// Where the warnings of the weapon and monster files place a text or a name.
struct setup_places {
    std::string_view weapon_file;
    std::string_view monster_file;
    const int* text_lines = nullptr;  // each kind's line in weapon_file; null: its place in the file
    const int* name_lines = nullptr;  // each name's line in monster_file; null: its place in the list
};

/// Warns of what in the weapon and monster files makes counts wrong: an empty text (it occurs in
/// every line), an empty monster name (it takes every line the names before it leave), a name
/// never counted because an earlier one occurs in it.
void say_setup_warnings(const action_table& actions, const monster_list& list, const setup_places& places);

/// Warns of what the scan found: texts no line counted as (with what a second look at the
/// captures' start found of them), lines that held a text and counted for nothing, and lines
/// with escape bytes when they were not removed.
void say_scan_warnings(const action_table& actions, const monster_list& list, const line_tally& lines,
                       const text_search& second_look, const setup_places& places);

/// Warns of what the scan found of lines and names, with any rule set: names in another letter
/// case or inside words, lines that held a text and counted for nothing (and why), long numbers,
/// escape bytes.
void say_counting_warnings(const monster_list& list, const line_tally& lines, const text_search& second_look);

/// The weapon form's warnings for a "rules: classic" file counted by its rules: empty texts,
/// names, each rule that never counted (never met, or each line it stood in taken by an earlier
/// kind), then say_counting_warnings.
void say_classic_rule_warnings(const pattern_set& set, const monster_list& list, const line_tally& lines,
                               const text_search& second_look, std::string_view pattern_file);

/// Warns of what in a pattern file makes counts wrong and of what the scan found: names as for a
/// monster file, rules that never matched, lines that matched and counted for nothing, the
/// events of names past the last row, escape bytes.
void say_pattern_warnings(const pattern_set& set, const monster_list& list, const line_tally& lines,
                          const text_search& second_look, std::string_view pattern_file);

/// The warnings of the run's setup and scan, of whichever files it has.
void say_warnings(const run_state& state, const text_search& second_look);

}  // namespace braxmore
