/*
 * Turns the counters of a finished scan, and what a second look at the captures found, into
 * warnings for the user. say_warnings is the way in: it says the capture notes, then takes one of
 * three paths, for a classic pattern file, another pattern file, or a weapon file with a monster
 * file. The paths share the helpers for names, lines counted for nothing and escape bytes, and
 * take the run's state by const reference. The order of the calls is the order in which the user
 * reads the warnings.
 */
#include "run/warnings.hpp"

#include <array>

#include "run/message.hpp"

namespace braxmore {
namespace {

// "'FILE', line N: "
message_builder& add_place(message_builder& text, std::string_view file, int line) {
    // Returns the builder it was given, so that a caller can chain its own words right after the
    // place.
    text.add_quoted(file).add(", line ");
    return text.add_number(static_cast<tally>(line)).add(": ");
}

// The first name of the list before `index` that occurs in its name, or -1. An empty name is
// warned of on its own.
int shadowing_name(const monster_list& list, int index) {
    // With `orc` at 0 and `sorcerer` at 1, the result for 1 is 0. In the other order it is -1,
    // since the longer name does not occur in the shorter. A second copy of a name is found in its
    // first copy.
    const std::string_view name = name_of(list.monsters[static_cast<std::size_t>(index)]);
    for (int earlier = 0; earlier < index; ++earlier) {
        const std::string_view other = name_of(list.monsters[static_cast<std::size_t>(earlier)]);
        // An empty string is found in any name, at position 0. Without the first test one empty
        // name would be reported as hiding every name after it.
        if (!other.empty() && name.find(other) != std::string_view::npos) return earlier;
    }
    return -1;
}

// One reason of the lines counted for nothing, after those before it.
void add_reason(message_builder& text, bool& first, tally count, std::string_view why) {
    // A zero count leaves `first` as it was, so the colon goes to the first reason that has lines.
    // Counts of 0, 3 and 2 give ": 3 ..., 2 ...".
    if (count == 0) return;
    text.add(first ? ": " : ", ");
    first = false;
    text.add_number(count).add(" ").add(why);
}

// Empty names, and names an earlier one occurs in; `name_lines` gives each name's line in
// `monster_file` (null: the name's place in the list).
void say_name_warnings(const monster_list& list, std::string_view monster_file, const int* name_lines) {
    // Such a list was not written by the user, so there is no line in a file to point at.
    if (list.named_by_scan) return;
    // The bound is the number of listed names, not of rows: a row that repeats a name would be
    // reported as hidden by its first copy.
    for (int index = 0; index < listed_name_count(list); ++index) {
        const std::string_view name = name_of(list.monsters[static_cast<std::size_t>(index)]);
        if (name.empty()) {
            // Here and below the text is built by a lambda that captures by reference. It relies
            // on say_warning running it before the locals it uses are gone.
            say_warning([&](message_builder& text) {
                add_place(text, monster_file, name_lines != nullptr ? name_lines[index] : index + 1)
                    .add("the monster name is empty, so it takes every line the names before it leave");
            });
        } else if (const int earlier = shadowing_name(list, index); earlier >= 0) {
            // A line that holds this name also holds the earlier one, which is why the order in
            // the list decides and why the message names both.
            say_warning([&](message_builder& text) {
                text.add_quoted(name)
                    .add(" is never counted: ")
                    .add_quoted(name_of(list.monsters[static_cast<std::size_t>(earlier)]))
                    .add(", earlier in the list, occurs in it");
            });
        }
    }
}

// The listed names that no event counted for and that the second look found only in another
// letter case.
void say_name_case_warnings(const monster_list& list, const text_search& second_look) {
    if (list.named_by_scan) return;
    for (int index = 0; index < listed_name_count(list); ++index) {
        const monster_tally& record = list.monsters[static_cast<std::size_t>(index)];
        // Bit 0 stands for the first listed name, so index 5 tests the mask 32. The shift is
        // defined only for an index below 64, which limits how many listed names this can serve.
        const std::uint64_t bit = std::uint64_t{1} << index;
        if (listed_name_events(list, index) != 0) continue;
        // A name that was also seen as typed is passed over: its spelling is right, so letter case
        // is not what kept it from counting.
        if ((second_look.names_as_typed & bit) != 0 || (second_look.names_other_case & bit) == 0) continue;
        say_warning([&](message_builder& text) {
            text.add("the monster ")
                .add_quoted(name_of(record))
                .add(" never occurred; it does occur in another letter case, and letter case counts");
        });
    }
}

// Hits, crits and backstabs whose number has more digits than a weapon file reads, as
// "3 hits and 1 crit had ...".
void say_long_damage_warning(const line_tally& lines) {
    // Both word lists are indexed by the same `kind` as long_damage_lines, so the three must keep
    // the same order and length. An entry counted in `kinds` without a word here would upset the
    // placing of "and".
    constexpr std::array<std::string_view, 3> one = {"hit", "crit", "backstab"};
    constexpr std::array<std::string_view, 3> many = {"hits", "crits", "backstabs"};
    int kinds = 0;
    // The kinds are counted before any text is built, because the loop below must know at each
    // separator whether the last kind is next.
    for (tally count : lines.long_damage_lines) {
        kinds += count > 0 ? 1 : 0;
    }
    if (kinds == 0) return;
    say_warning([&](message_builder& text) {
        int said = 0;
        for (std::size_t kind = 0; kind < one.size(); ++kind) {
            const tally count = lines.long_damage_lines[kind];
            if (count == 0) continue;
            // Counts of 3, 1 and 0 make two kinds: the crit finds `said` at 1, and 1 + 1 equals 2,
            // so it gets " and ". With all three present the crit gets a comma and the backstab
            // the "and".
            if (said > 0) text.add(said + 1 == kinds ? " and " : ", ");
            text.add_number(count).add(" ").add(count == 1 ? one[kind] : many[kind]);
            ++said;
        }
        text.add(" had").add(
            " a number of more than three digits before ' damage': a weapon file reads its last three (1234 as "
            "234; 5000 as 0, not counted); a pattern file without 'rules: classic' reads the whole number");
    });
}

// say_counting_warnings and say_pattern_warnings both end with this. An escape sequence in the
// middle of a text splits it, so a search for the text as typed misses that line and the counts
// come out low.
void say_escape_warning(const line_tally& lines) {
    if (lines.escape_lines == 0) return;
    say_warning([&](message_builder& text) {
        text.add_number(lines.escape_lines)
            .add(lines.escape_lines == 1 ? " line holds" : " lines hold")
            .add(" escape sequences (ESC), which can hide a text or a number; --strip-ansi removes them");
    });
}

// The names counted where they stand inside a longer word ('orc' in 'sorcerer'), as a weapon
// file counts them.
void say_inside_word_warnings(const monster_list& list, const line_tally& lines) {
    // The second bound keeps the index below max_monsters for the inside-word arrays, even when
    // the list has more rows than that.
    for (int index = 0; index < list.monster_count && index < max_monsters; ++index) {
        const tally count = lines.inside_word_lines[static_cast<std::size_t>(index)];
        if (count == 0) continue;
        // The example is handed over as a bare pointer, so its array must hold a zero byte after
        // the word.
        say_warning([&](message_builder& text) {
            text.add_number(count)
                .add(count == 1 ? " line counted for " : " lines counted for ")
                .add_quoted(name_of(list.monsters[static_cast<std::size_t>(index)]))
                .add(" where it stands inside a longer word, such as ")
                .add_quoted(lines.inside_word_example[static_cast<std::size_t>(index)].data());
        });
    }
}

// Why the text of `kind` never counted: what the scan met of it, and what a second look at the
// captures found.
void say_text_never_counted(message_builder& message, const action_table& actions, const line_tally& lines,
                            const text_search& second_look, const setup_places& places, int kind) {
    const auto at = static_cast<std::size_t>(kind);
    // Without a table of lines the message starts at "the" and names the text by its kind alone.
    if (places.text_lines != nullptr) add_place(message, places.weapon_file, places.text_lines[kind]);
    message.add("the ").add(kind_name(kind)).add(" text ").add_quoted(action_text(actions, kind));
    // The first cause that applies is the one said, so the order matters: a text whose lines went
    // to an earlier kind is not also put down to letter case. What the scan itself met is asked
    // before what the second look found.
    if (lines.later_text_lines[at] != 0) {
        message.add(" never counted: each line that holds it counted as an earlier kind");
    } else if (second_look.as_typed[at]) {
        // The second look found the text as typed although no line counted for it, so the message
        // turns to what can keep a text in the file out of the scan's sight.
        message.add(
            " never counted: where it stands, a zero byte before it on its line, or the cut of a long line into "
            "pieces of 254 characters, hides it");
    } else if (second_look.after_data_end[at]) {
        // The capture is named because a run can have several, and the user must know which one
        // holds data after its end byte.
        message.add(" occurs in ")
            .add_quoted(second_look.after_data_end_file[at].data())
            .add(" only after a byte 26, which ends its data");
    } else if (second_look.other_case[at]) {
        message.add(" never occurred; it does occur in another letter case, and letter case counts");
    } else if (second_look.unread_capture[0] != 0) {
        // A name stored here means that one capture went unchecked for other letter cases. A plain
        // "never occurred" would then claim more than was looked at.
        message.add(" never occurred as typed (")
            .add_quoted(second_look.unread_capture.data())
            .add(" could not be read again for other letter cases)");
    } else {
        message.add(" never occurred");
    }
}

}  // namespace

void say_setup_warnings(const action_table& actions, const monster_list& list, const setup_places& places) {
    for (int kind = 0; kind < action_kinds; ++kind) {
        // A kind that is not present is passed over first: it has no text in the file, so an empty
        // one says nothing about what the user wrote.
        if (!actions.present[static_cast<std::size_t>(kind)] || !action_text(actions, kind).empty()) continue;
        say_warning([&](message_builder& text) {
            add_place(text, places.weapon_file, places.text_lines != nullptr ? places.text_lines[kind] : kind + 1)
                .add("the ")
                .add(kind_name(kind))
                .add(" text is empty, so it occurs in every line");
        });
    }
    say_name_warnings(list, places.monster_file, places.name_lines);
}

void say_scan_warnings(const action_table& actions, const monster_list& list, const line_tally& lines,
                       const text_search& second_look, const setup_places& places) {
    for (int kind = 0; kind < action_kinds; ++kind) {
        const auto at = static_cast<std::size_t>(kind);
        const std::string_view text = action_text(actions, kind);
        // An empty text is left to say_setup_warnings, which has its own wording for it. A kind
        // with at least one counted line needs no explanation.
        if (!actions.present[at] || text.empty() || lines.kind_lines[at] != 0) continue;
        say_warning([&](message_builder& message) {
            say_text_never_counted(message, actions, lines, second_look, places, kind);
        });
    }
    say_counting_warnings(list, lines, second_look);
}

void say_counting_warnings(const monster_list& list, const line_tally& lines, const text_search& second_look) {
    say_name_case_warnings(list, second_look);
    say_inside_word_warnings(list, lines);
    // The total comes from uncounted_lines but the split from three separate counters. A new cause
    // has to reach both, or the numbers in the message will not agree.
    if (const tally uncounted = uncounted_lines(lines); uncounted > 0) {
        say_warning([&](message_builder& text) {
            text.add_number(uncounted).add(uncounted == 1 ? " line" : " lines");
            text.add(" held a text but counted for nothing");
            // One flag goes through all three calls, so the reasons form a single list with one
            // colon.
            bool first = true;
            add_reason(text, first, lines.no_monster, "with no listed monster");
            add_reason(text, first, lines.no_damage_number, "with no damage number read");
            add_reason(text, first, lines.no_damage_marker, "without the damage marker ' damage'");
        });
    }
    say_long_damage_warning(lines);
    say_escape_warning(lines);
}

// The name a rule's kind has in its messages: a declared kind's own, "avoid", or the class's.
std::string_view rule_kind_name(const pattern_set& set, const pattern_rule& rule) {
    // The declared kind is asked first because its rules also carry the class's `kind` and
    // `avoid`. After "kind: dodge as avoid", a test of `avoid` first would call the rule "avoid"
    // instead of "dodge".
    if (rule.declared >= 0) return name_of(set.kinds[static_cast<std::size_t>(rule.declared)]);
    // An avoid rule is stored with the kind `miss`, so kind_name alone would call it a miss.
    return rule.avoid ? "avoid" : kind_name(rule.kind);
}

// A declared kind that no rule is of: a rule meant for it may have been written with another kind.
void say_unused_kind_warnings(const pattern_set& set, std::string_view pattern_file) {
    for (int kind = 0; kind < set.kind_count; ++kind) {
        bool used = false;
        for (int index = 0; index < set.rule_count && !used; ++index) {
            // `declared` is an index into set.kinds, or -1 for a rule written with a class word. A
            // "hit" rule therefore does not mark a kind declared "as hit" as used.
            used = set.rules[static_cast<std::size_t>(index)].declared == kind;
        }
        if (used) continue;
        const declared_kind& declared = set.kinds[static_cast<std::size_t>(kind)];
        say_warning([&](message_builder& text) {
            add_place(text, pattern_file, declared.file_line)
                .add("kind ")
                .add_quoted(name_of(declared))
                .add(" is declared but no rule uses it");
        });
    }
}

void say_classic_rule_warnings(const pattern_set& set, const monster_list& list, const line_tally& lines,
                               const text_search& second_look, std::string_view pattern_file) {
    say_unused_kind_warnings(set, pattern_file);
    for (int index = 0; index < set.rule_count; ++index) {
        const pattern_rule& rule = set.rules[static_cast<std::size_t>(index)];
        // Only empty texts are taken in this pass. The pass after the names skips them, so no rule
        // is warned of twice.
        if (rule.template_length != 0) continue;
        say_warning([&](message_builder& text) {
            add_place(text, pattern_file, rule.file_line)
                .add("the ")
                .add(rule_kind_name(set, rule))
                .add(" text is empty, so it occurs in every line");
        });
    }
    // read_rule_line stores each monster line's number at the name's own index, which is the
    // layout say_name_warnings expects.
    say_name_warnings(list, pattern_file, set.monster_lines.data());
    for (int index = 0; index < set.rule_count; ++index) {
        const pattern_rule& rule = set.rules[static_cast<std::size_t>(index)];
        if (lines.rule_lines[static_cast<std::size_t>(index)] != 0 || rule.template_length == 0) continue;
        say_warning([&](message_builder& text) {
            add_place(text, pattern_file, rule.file_line);
            // These rules are not the text of a kind. An end rule is even stored with the kind
            // `miss`, so naming its kind would mislead.
            if (rule.then || rule.end) {
                text.add(rule.end ? "the end rule never matched" : "the rule never matched");
                // This leaves the lambda, not the loop: the warning is said as built so far and
                // the next rule follows.
                return;
            }
            text.add("the ").add(rule_kind_name(set, rule)).add(" text ").add_quoted(template_of(set, rule));
            // This counter is kept for each kind, not for each rule: two hit rules that never
            // counted get the same wording from it.
            if (lines.later_text_lines[static_cast<std::size_t>(rule.kind)] != 0) {
                text.add(" never counted: each line that holds it counted as an earlier kind");
            } else {
                text.add(" never occurred");
            }
        });
    }
    say_counting_warnings(list, lines, second_look);
}

void say_pattern_warnings(const pattern_set& set, const monster_list& list, const line_tally& lines,
                          const text_search& second_look, std::string_view pattern_file) {
    say_unused_kind_warnings(set, pattern_file);
    say_name_warnings(list, pattern_file, set.monster_lines.data());
    say_name_case_warnings(list, second_look);
    for (int index = 0; index < set.rule_count; ++index) {
        // Each rule has its own count of lines, so one rule of a kind can be reported while
        // another of the same kind did its work.
        if (lines.rule_lines[static_cast<std::size_t>(index)] != 0) continue;
        const pattern_rule& rule = set.rules[static_cast<std::size_t>(index)];
        const std::string_view written = template_of(set, rule);
        const auto at = static_cast<std::size_t>(index);
        say_warning([&](message_builder& text) {
            add_place(text, pattern_file, rule.file_line);
            if (second_look.beaten_line[at] != 0) {  // it matched, but an earlier rule took the line
                text.add("the rule never counted: ")
                    .add_visible(second_look.beaten_file[at].data())
                    .add(":")
                    .add_number(second_look.beaten_line[at])
                    .add(" matched line ")
                    .add_number(static_cast<tally>(second_look.beaten_by[at]))
                    .add(" first");
                return;
            }
            text.add(rule.end ? "the end rule never matched" : "the rule never matched");
            // The emptiness test must come first, as back() on an empty view is undefined. Reading
            // a rule drops the blanks before its text but keeps those after it, so a trailing one
            // is part of what has to match.
            if (!written.empty() && (written.back() == ' ' || written.back() == '\t')) {
                text.add(" (it ends in a blank)");  // an editor's trailing blank, invisible on screen
            }
        });
    }
    if (lines.no_monster > 0) {
        say_warning([&](message_builder& text) {
            text.add_number(lines.no_monster).add(lines.no_monster == 1 ? " line" : " lines");
            text.add(" matched a rule but counted for nothing: no listed monster was in ");
            text.add(lines.no_monster == 1 ? "its" : "their").add(" monster text");
        });
    }
    // This can happen in a valid file: check_rules accepts a rule without {monster} when a then
    // rule of the same attack has one, and that then line may not come.
    if (lines.unnamed_events > 0) {
        say_warning([&](message_builder& text) {
            const bool one = lines.unnamed_events == 1;
            text.add_number(lines.unnamed_events)
                .add(one ? " event waited" : " events waited")
                .add(" for a then line that named ")
                .add(one ? "its" : "their")
                .add(" monster and counted for nothing");
        });
    }
    // The number after the colon counts events, not names: two further names with 5 and 3 events
    // are said as 8 events.
    if (lines.past_row_events > 0) {
        say_warning([&](message_builder& text) {
            text.add("more than ")
                .add_number(static_cast<tally>(max_rows))
                .add(" monster names: ")
                .add_number(lines.past_row_events)
                .add(lines.past_row_events == 1 ? " event" : " events")
                .add(" of further names are in the totals only");
        });
    }
    say_escape_warning(lines);
}

// What was noted of single captures: lines that may end in a carriage return alone, UTF-16, a
// Windows code page.
void say_capture_notes(const run_state& state) {
    // The names lie one after another in a single array, each ended by a zero byte, in the same
    // order as note_kinds. `name` walks along them in step with `index`.
    const char* name = state.note_names.data();
    for (int index = 0; index < state.note_count; ++index) {
        const std::string_view capture(name);
        say_warning([&](message_builder& text) {
            // Handled apart because its sentence does not begin with the capture's name, as the
            // others do. It reads the layout through `patterns`, so this note may be set only in a
            // run that has a pattern set.
            if (state.note_kinds[static_cast<std::size_t>(index)] == capture_note::no_time_stamp) {
                text.add("no line of ")
                    .add_quoted(capture)
                    .add(" began with the time layout ")
                    .add_quoted(written_layout(state.actions.patterns->time));
                return;
            }
            text.add_quoted(capture);
            switch (state.note_kinds[static_cast<std::size_t>(index)]) {
                // Already answered above, so control does not get here; the case is listed so that
                // the switch names this note too.
                case capture_note::no_time_stamp: break;
                case capture_note::carriage_returns_alone:
                    text.add(" has carriage returns but no line feed: its lines may end in a carriage return alone");
                    break;
                // UTF-16 stores an ASCII letter as two bytes, one of them zero, so a word typed as
                // plain bytes does not stand in the file in one piece.
                case capture_note::utf16: text.add(" is UTF-16: save it as UTF-8 (nothing in it can match)"); break;
                case capture_note::code_page:
                    text.add(
                        " has bytes of 128 or more but no UTF-8: it may be in a Windows code page, and names "
                        "beyond ASCII will not match");
                    break;
            }
        });
        // The extra 1 passes the zero byte: after "a.log", five characters, the next name starts
        // six further on. The step must be taken for every note, whatever its kind, or later notes
        // would get the wrong name.
        name += capture.size() + 1;
    }
}

// Of the fights: more than the store holds.
void say_fight_warnings(const run_state& state) {
    // A run may have no store of fights at all, so the pointer is tested before the count.
    if (state.fights != nullptr && state.fights->past_last > 0) {
        say_warning([&](message_builder& text) {
            text.add("more than ")
                .add_number(static_cast<tally>(max_fights))
                .add(" fights: later ones are in the monster rows only");
        });
    }
}

void say_warnings(const run_state& state, const text_search& second_look) {
    say_capture_notes(state);
    // The classic test comes before the plain one below, since a classic set is a non-null
    // `patterns` too. In both cases weapon_path is the path of the pattern file.
    if (const pattern_set* rules = state.actions.patterns; rules != nullptr && rules->classic) {
        say_classic_rule_warnings(*rules, state.list, state.lines, second_look, state.weapon_path.data());
        return;
    }
    if (state.actions.patterns != nullptr) {
        say_pattern_warnings(*state.actions.patterns, state.list, state.lines, second_look, state.weapon_path.data());
        say_fight_warnings(state);
        return;
    }
    // Holds views and pointers into `state` and copies nothing. With both line tables null, the
    // places in the two files serve as line numbers.
    setup_places places{state.weapon_path.data(), state.monster_path.data(), nullptr, nullptr};
    if (state.actions.classic_rules != nullptr) {  // both files are the pattern file: its lines are named
        places.monster_file = places.weapon_file;
        places.text_lines = state.classic_rule_lines.data();
        places.name_lines = state.actions.classic_rules->monster_lines.data();
    }
    // What is wrong in the files themselves is said before what the scan made of them.
    say_setup_warnings(state.actions, state.list, places);
    say_scan_warnings(state.actions, state.list, state.lines, second_look, places);
}

}  // namespace braxmore
