// The pattern file: a weapon's messages as templates, several for an outcome if need be, and the
// monsters to count them for.
//
//   # a comment
//   hit:  You attack the {monster} with your spear, striking for {damage} damage.
//   then crit: You have scored {*}CRITICAL hit!
//   monster: muscular mountain lion
//
//   attack: spear
//   kind: parry as avoid
//   parry: The {monster} parries your blow.
//
// An "attack:" line begins the rules of one attack (a weapon, a spell, a kick): each attack is
// reported on its own, then all together. A "kind:" line declares an outcome of the game's own, counted under one of
// the classes (miss, avoid, hit, crit, backstab, missed-backstab) and on its own; rules of the kind follow it.
//
// "rules: classic", before the first rule, asks for the weapon file's reading and counting: lines
// in pieces of 254 characters, the rules tried in file order, the monster the first listed name
// in the line, the damage read as a weapon file reads it (unless the rule has {damage}).
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "analysis/rules/actions.hpp"
#include "analysis/rules/patterns.hpp"
#include "analysis/tally/tally.hpp"
#include "sys/linereader.hpp"

namespace braxmore {

/// What is wrong with a pattern file, when something is.
enum class pattern_error {
    none,
    read_failed,
    not_a_rule,           // neither blank, a comment, a rule nor a monster line
    unknown_kind,         // `detail` holds the kind as written
    unknown_placeholder,  // `detail` holds it
    unclosed_brace,
    lone_closing_brace,
    two_monsters,
    two_damages,
    damage_not_taken,  // `kind` says of which rule
    no_literal,
    no_plain_rule,    // every rule is a then rule, or there is none
    monster_missing,  // a rule without {monster}, and no list to look for names in
    too_many_monsters,
    name_too_long,
    too_many_rules,
    too_much_text,
    line_too_long,       // a line that is not a comment holds more than rule_text_size bytes
    rules_after_rule,    // "rules:" after a rule or monster line
    rules_twice,         // "rules:" given again
    unknown_rules,       // `detail` holds the value as written
    classic_monster,     // under "rules: classic": a {monster}, where the list's names decide
    classic_no_monster,  // "rules: classic" without "monster:" lines
    not_a_kind_line,     // a "kind:" line that is not "kind: NAME as CLASS"
    bad_kind_name,       // `detail` holds the name as written
    kind_twice,          // `detail` holds the name
    unknown_class,       // `detail` holds the class as written
    too_many_kinds,
    bad_attack_name,  // empty, with a comma, or longer than attack_name_size; `detail` holds it
    attack_twice,     // `detail` holds the name
    too_many_attacks,
    bad_then_lines,      // "then-lines:" not a number from 1 to 20
    then_lines_twice,    // "then-lines:" given again
    time_twice,          // "time:" given again
    unknown_time_field,  // `detail` holds it
    partial_date,        // a day or month but no year, or a year without a day or month
    hour_without_half,   // %I without %p
    half_without_hour,   // %p without %I
    layout_too_long,
    then_end,  // "then end:"
};

/// How reading a pattern file ended.
struct pattern_file_status {
    pattern_error error = pattern_error::none;
    int line = 0;                   // the line at fault
    int kind = 0;                   // the kind of the rule at fault
    std::array<char, 96> detail{};  // what was written there, cut to fit, terminated
    std::size_t detail_length = 0;  // its bytes, a zero byte among them as any other
};

/// The words a pattern file's lines begin with, before a colon (or "then"): what tells a pattern
/// file given by another name from a weapon file.
inline constexpr std::array<std::string_view, 13> pattern_keywords = {
    "miss",  "avoid", "hit", "crit",   "backstab", "missed-backstab", "monster",
    "rules", "time",  "end", "attack", "kind",     "then-lines"};

/// Whether the first line of an open file that is neither blank nor a comment begins as a pattern
/// file's lines do: with "then " or with one of pattern_keywords and a colon.
bool looks_like_pattern_file(byte_source& file, std::span<char> scratch);

/// Whether a file name is a pattern file's: it ends in ".pat", in any letter case.
bool is_pattern_file_name(std::string_view name);

/// Whether a "rules: classic" file says no more than a weapon file can: at most one plain text a
/// kind, in the kinds' order, each of at most 79 bytes, and no then rule. Such a file is counted
/// by the weapon file's own scan, from its texts (classic_texts); any other by its rules.
bool classic_rules_are_texts(const pattern_set& set);

/// The weapon's texts that a "rules: classic" file says, and the line of each kind's rule (0: none).
void classic_texts(const pattern_set& set, action_table& actions, std::array<int, action_kinds>& rule_lines);

/// Reads an open pattern file into `set` and `list` (the names of its monster lines; none: the
/// scan names the rows), a line at a time through `scratch`, which bounds a line's length.
pattern_file_status read_pattern_rules(byte_source& file, std::span<char> scratch, pattern_set& set,
                                       monster_list& list);

}  // namespace braxmore
