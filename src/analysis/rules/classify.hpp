// Counting capture lines: the one rule that turns a line's action kind, monster and damage into
// what it adds to the tallies, for every scan path.
#pragma once

#include <cstdint>
#include <string_view>

#include "analysis/rules/actions.hpp"
#include "analysis/tally/tally.hpp"
#include "analysis/vector/finder.hpp"

namespace braxmore {

/// What a line that held an action text counted for, or why it counted for nothing.
enum class line_outcome { counted, no_monster, no_damage_number, no_damage_marker };

/// What one line held and what it counts as, by the counting rule.
struct line_verdict {
    int text_kind = -1;  // the first kind whose text occurs in the line; -1: none, nothing else holds
    int kind = -1;       // the kind it counts as (a miss with " damage!" is a hit); -1 without a monster
    int monster = -1;    // the index of the first listed name in it; -1: none
    extreme damage = 0;  // the damage it carries, for hits, crits and backstabs
    line_outcome outcome = line_outcome::counted;
    // With pattern rules:
    int rule = -1;                  // the rule that matched the line
    bool has_damage = true;         // a hit, crit or backstab that carried a number
    std::string_view monster_text;  // the name it counted for
    std::uint64_t turned_line = 0;  // a then rule's line: the line whose event it turned
    bool names_monster = false;     // ... and it named that event's monster
};

/// What the weapon file's counting makes of a line in which the text of `text_kind` stood
/// first: its monster (the first listed name in it), the kind it counts as, its damage (the
/// number before its first " damage", or `known_damage` when a rule read one), and whether it
/// counts. Keeps the line counts that go with it (no monster, no number, long numbers, names
/// inside words) but adds no event.
line_verdict judge_weapon_line(std::string_view line, int text_kind, const monster_list& list, line_tally& lines,
                               const extreme* known_damage);

/// Counts one line, testing texts and names with plain substring searches; says what it held
/// and what it counted as.
line_verdict count_line(std::string_view line, const action_table& actions, monster_list& list, line_tally& lines);

/// Counts the classified lines among `count` lines a vector finder found.
void count_found_lines(const found_line* found, int count, const action_table& actions, monster_list& list,
                       line_tally& lines);

}  // namespace braxmore
