// Pattern rules: what a pattern file says a weapon's messages look like, and how a capture line
// is matched against one.
//
// A template is literal text with placeholders: {monster} (one or more characters), {damage} (a
// whole number, digit groups separated by commas allowed) and {*} (any text, also none); {{ and }}
// stand for a brace, "{ }" (or a tab between braces) for that blank, so that a template can begin
// with one. Matching
// finds the leftmost place in the line where the template matches; {monster} and {*} take the
// shortest text with which the rest matches, {damage} the longest number that stands there.
//
// How: the template is cut into blocks, the runs of parts between two wildcards ({monster},
// {*}). A block matches at a given place or not, and where it ends depends only on that place
// (a number runs to the end of its digits), never earlier for a later place. So each block is
// looked for at the first place after the one before it where it matches: a later place could
// only leave less of the line for the rest. The wildcards between take what lies between, the
// last of a run of them everything its neighbours do not need.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/lines/line_model.hpp"
#include "analysis/rules/timestamps.hpp"
#include "analysis/tally/tally.hpp"

namespace braxmore {

/// Bytes one line of a pattern file can hold, its line end not counted.
inline constexpr std::size_t rule_text_size = 64 * 1024;

/// Bytes of templates and their literal parts the rules of one pattern file can hold: each
/// template is kept as written and as its parts, so that one of the longest lines always fits.
inline constexpr std::size_t rule_store_size = 2 * rule_text_size;

/// Parts (literal pieces and placeholders) the rules of one pattern file can hold.
inline constexpr int max_template_parts = 2048;

/// What a part of a template stands for.
enum class part_kind : std::uint8_t { literal, monster, damage, any };

/// How a block (a run of parts with no wildcard between them) is looked for in a line.
enum class block_search : std::uint8_t {
    forward,                  // place by place from its first part
    by_first_literal,         // by its first part, a literal
    by_literal_after_number,  // by the literal after its number: the number must end where it starts
};

/// One part of a template; a literal's bytes are in the rule set's text.
struct template_part {
    part_kind kind = part_kind::literal;
    block_search search = block_search::forward;  // in a block's first part: how the block is looked for
    std::uint16_t rare = 0;           // in a literal: where its byte least likely in game text stands, to search by
    bool begins_with_marker = false;  // a literal that begins with the damage marker " damage"
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

/// One rule: a template and the kind of event a line it matches counts as.
struct pattern_rule {
    int kind = 0;              // the action_kind it counts as
    bool avoid = false;        // a miss the target avoided: counted in the misses and as avoided
    int declared = -1;         // the kind of the file's own it is, or -1
    int attack = 0;            // the attack it is of: then rules turn only that attack's events
    bool end = false;          // an end rule: a line it matches counts no event and ends a fight
    bool then = false;         // tried only on the line right after one that counted an event
    bool has_monster = false;  // the template holds {monster}
    bool has_damage = false;   // the template holds {damage}
    int file_line = 0;         // where the pattern file says it
    int first_part = 0;
    int part_count = 0;
    std::uint32_t template_offset = 0;  // the template as written
    std::uint32_t template_length = 0;
    std::uint32_t anchor_offset = 0;  // its longest literal part: every line it matches holds it
    std::uint32_t anchor_length = 0;
};

/// Most lines an event can wait for a then line ("then-lines: N").
inline constexpr int max_then_lines = 20;

/// Bytes a declared kind's name can have.
inline constexpr std::size_t kind_name_size = 32;

/// A kind of outcome of the game's own ("kind: parry as avoid"): its events count under its
/// class, and on their own.
struct declared_kind {
    std::array<char, kind_name_size> name{};
    std::size_t name_length = 0;
    int kind = 0;        // the action_kind of its class
    bool avoid = false;  // its class is avoid
    int file_line = 0;
};

/// The name of a declared kind.
inline std::string_view name_of(const declared_kind& kind) { return {kind.name.data(), kind.name_length}; }

/// Bytes an attack's name can have.
inline constexpr std::size_t attack_name_size = 39;

/// An attack ("attack: spear"): the rules after it, up to the next, are its. Rules before the
/// first make an attack without a name.
struct attack_label {
    std::array<char, attack_name_size> name{};
    std::size_t name_length = 0;
    bool named = false;
    int file_line = 0;
};

/// The name of an attack as its report heading shows it.
inline std::string_view name_of(const attack_label& attack) {
    return attack.named ? std::string_view(attack.name.data(), attack.name_length) : std::string_view("(no name)");
}

/// The rules of a pattern file, in file order, and the lines of its monster list.
struct pattern_set {
    std::array<attack_label, max_attacks> attacks{};
    int attack_count = 0;  // 0 or 1: the report is one attack's
    std::array<declared_kind, max_kinds> kinds{};
    int kind_count = 0;
    std::array<pattern_rule, max_rules> rules{};
    int rule_count = 0;
    bool has_then = false;            // some rule is a then rule
    bool then_names_monster = false;  // some then rule has {monster}: it turns that monster's event alone
    int then_lines = 1;               // lines after its own an event waits for a then line
    int then_lines_line = 0;          // where the file says so
    bool has_end = false;             // some rule is an end rule
    time_layout time;                 // how a capture line's time stamp looks ("time:")
    int time_line = 0;                // where the file says so; 0: lines have no time
    bool classic = false;             // "rules: classic": the weapon file's reading and counting
    int classic_line = 0;             // where the file says so
    // Read only as far as written: left unmade, they cost no memory in a run without rules.
    std::array<template_part, max_template_parts> parts;
    int part_count = 0;
    std::array<char, rule_store_size> text;
    std::size_t text_used = 0;
    std::array<int, max_monsters> monster_lines{};  // the file line of each name of the list
};

/// Why a template could not be taken.
enum class template_status {
    taken,
    unknown_placeholder,  // a {...} that is none of the three
    unclosed_brace,       // a { without its }
    lone_closing_brace,   // a } that is not }}
    two_monsters,         // {monster} twice
    two_damages,          // {damage} twice
    damage_not_taken,     // {damage} in a miss or missed backstab rule
    no_literal,           // not one literal character
    too_many_rules,
    too_much_text,
};

/// Adds a rule of `kind` with `template_text` to `set`; `placeholder` receives an unknown {...}.
template_status add_rule(pattern_set& set, int kind, bool then, int file_line, std::string_view template_text,
                         std::string_view& placeholder);

/// The template of `rule` as written.
std::string_view template_of(const pattern_set& set, const pattern_rule& rule);

/// The longest literal part of `rule`.
std::string_view anchor_of(const pattern_set& set, const pattern_rule& rule);

/// What a rule found in a line.
struct rule_match {
    std::string_view monster;  // the text at {monster}; the whole line for a rule without one
    extreme damage = 0;        // the number at {damage}, up to largest_damage; 0 without one
};

/// What a search of the whole line already found, to spare the match a search of its own.
struct line_hints {
    std::size_t first_block_from = 0;  // the rule's first block starts nowhere before it
    bool first_block_hinted = false;   // ... and it most likely starts right there
    bool marker_known = false;         // whether `marker` holds
    std::size_t marker = 0;            // where the damage marker first stands; npos: nowhere
};

/// Whether `rule` matches `line`, of which `hints` are known; where it does, `match` says what
/// it found there.
bool match_rule(const pattern_set& set, const pattern_rule& rule, std::string_view line, const line_hints& hints,
                rule_match& match);

/// Whether `rule` matches `line`; where it does, `match` says what it found there.
inline bool match_rule(const pattern_set& set, const pattern_rule& rule, std::string_view line, rule_match& match) {
    return match_rule(set, rule, line, line_hints{}, match);
}

/// The part a rule's first block begins with, which the block is looked for by when it is a
/// literal searched by_first_literal; nullptr for a rule of wildcards alone.
const template_part* first_block_part(const pattern_set& set, const pattern_rule& rule);

/// Whether any then rule of `set` matches `line`.
bool any_then_rule_matches(const pattern_set& set, std::string_view line);

/// Whether any rule of `set` but the then rules matches `line`: whether it may count an event.
bool any_event_rule_matches(const pattern_set& set, std::string_view line);

}  // namespace braxmore
