/*
 * Merges, totals, resets, copies and regroups the tallies of monster lists, with a breakdown by
 * kind for each row. A kind's tally in a row is meaningful only when its bit in that row's
 * `kinds_met` is set, so the breakdown is read by those bits, and clearing the events is enough to
 * void it. Row -1 stands for the events that found no row. Lists whose rows the scan named are
 * merged by name and attack, through a row index where places differ; others are merged by
 * position.
 */
#include "analysis/tally/tally.hpp"

#include "analysis/tally/rows.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace braxmore {
namespace {

void add_kind(damage_tally& into, const damage_tally& from) {
    into.count += from.count;
    into.with_damage += from.with_damage;
    into.sum += from.sum;
    into.squares += from.squares;
    if (from.least < into.least) into.least = from.least;
    if (from.greatest > into.greatest) into.greatest = from.greatest;
}

// Calls visit(kind) for each declared kind whose bit `met` holds.
template <typename Visit>
void for_each_kind_met(unsigned met, Visit visit) {
    // Each step clears the lowest set bit: 0b1010 visits kind 1, leaves 0b1000, visits kind 3 and
    // ends.
    for (; met != 0; met &= met - 1) visit(static_cast<std::size_t>(std::countr_zero(met)));
}

}  // namespace

void add_tallies(event_tally& into, const event_tally& from) {
    into.misses += from.misses;
    add_kind(into.hits, from.hits);
    add_kind(into.crits, from.crits);
    add_kind(into.backstabs, from.backstabs);
    into.missed_backstabs += from.missed_backstabs;
    into.avoided += from.avoided;
    into.fight_seconds += from.fight_seconds;
    into.kinds_met = static_cast<std::uint16_t>(into.kinds_met | from.kinds_met);
}

void add_row_tallies(monster_list& into, int into_row, const monster_list& from, int from_row) {
    event_tally& events = events_at(into, into_row);
    kind_tallies& kinds = kinds_at(into, into_row);
    const kind_tallies& from_kinds = kinds_at(from, from_row);
    for_each_kind_met(events_at(from, from_row).kinds_met, [&](std::size_t kind) {
        // With bits 0b01 in `into` and 0b11 in `from`, kind 0 is added and kind 1 is copied over,
        // since whatever its place held was left from earlier use.
        if ((events.kinds_met & (1U << kind)) != 0) {
            add_kind(kinds[kind], from_kinds[kind]);
        } else {
            kinds[kind] = from_kinds[kind];  // the kind's first events in the row: its tally is made
        }
    });
    // This comes last because it merges `kinds_met`: done earlier, each kind of `from` would look
    // already met and be added to leftover values.
    add_tallies(events, events_at(from, from_row));
}

kind_tallies kinds_of(const monster_list& list, int row) {
    // Kinds not met keep these starting values, so a caller such as kind_totals_of can add to any
    // kind without testing its bit.
    kind_tallies kinds{};
    const kind_tallies& made = kinds_at(list, row);
    for_each_kind_met(events_at(list, row).kinds_met, [&](std::size_t kind) { kinds[kind] = made[kind]; });
    return kinds;
}

kind_tallies kind_totals_of(const monster_list& list) {
    kind_tallies totals = kinds_of(list, -1);
    for (int row = 0; row < list.monster_count; ++row) {
        const kind_tallies& made = kinds_at(list, row);
        for_each_kind_met(events_at(list, row).kinds_met,
                          [&](std::size_t kind) { add_kind(totals[kind], made[kind]); });
    }
    return totals;
}

namespace {

// Rows the scan named are matched by name: `from` met its names in its own order, which after
// the rows of `into` is the order of first appearance in both. A worker's list starts with the
// rows the run had, so those are matched where they stand; the index is made for the rest.
void add_named_rows(monster_list& into, const monster_list& from, line_tally& into_lines, row_index* into_rows) {
    int same_place = 0;
    // For rows A, B in `into` and A, B, C in `from`, the first two are added in place and only C
    // needs a lookup. The attack must match as well, as one name may have a row for each attack.
    while (same_place < from.monster_count && same_place < into.monster_count &&
           name_of(from.monsters[static_cast<std::size_t>(same_place)]) ==
               name_of(into.monsters[static_cast<std::size_t>(same_place)]) &&
           from.monsters[static_cast<std::size_t>(same_place)].attack ==
               into.monsters[static_cast<std::size_t>(same_place)].attack) {
        add_row_tallies(into, same_place, from, same_place);
        ++same_place;
    }
    if (same_place == from.monster_count) return;
    row_index made;
    // The index is filled only when the caller brought none; one it brings must already describe
    // `into`, and row_named keeps it up to date as rows are added.
    if (into_rows == nullptr) index_rows(made, into);
    row_index& index = into_rows != nullptr ? *into_rows : made;
    for (int at = same_place; at < from.monster_count; ++at) {
        const monster_tally& row = from.monsters[static_cast<std::size_t>(at)];
        if (const int same = row_named(index, into, name_of(row), row.attack); same >= 0) {
            add_row_tallies(into, same, from, at);
            continue;
        }
        add_row_tallies(into, -1, from, at);
        into_lines.past_row_events += swings(row.events) + row.events.backstabs.count + row.events.missed_backstabs;
    }
}

}  // namespace

void add_tallies(monster_list& into, line_tally& into_lines, const monster_list& from, const line_tally& from_lines,
                 row_index* into_rows) {
    if (into.named_by_scan) {
        add_named_rows(into, from, into_lines, into_rows);
    } else {
        // `from` must have the same rows in the same order, as nothing is compared here.
        for (int index = 0; index < into.monster_count; ++index) add_row_tallies(into, index, from, index);
    }
    add_row_tallies(into, -1, from, -1);
    add_tallies(into_lines, from_lines);
}

void add_tallies(line_tally& into, const line_tally& from) {
    // Every counter is added below: one added to line_tally and not here fails this first.
    static_assert(sizeof(line_tally) ==
                  (1 + 2 * action_kinds + 3 + 1 + 3 + max_rules + 3 + 3 + max_monsters) * sizeof(tally) +
                      sizeof(line_tally::inside_word_example));
    for (std::size_t rule = 0; rule < into.rule_lines.size(); ++rule) into.rule_lines[rule] += from.rule_lines[rule];
    into.past_row_events += from.past_row_events;
    into.unnamed_events += from.unnamed_events;
    into.stamped_lines += from.stamped_lines;
    into.text_lines += from.text_lines;
    for (std::size_t kind = 0; kind < into.kind_lines.size(); ++kind) {
        into.kind_lines[kind] += from.kind_lines[kind];
        into.later_text_lines[kind] += from.later_text_lines[kind];
    }
    into.no_monster += from.no_monster;
    into.no_damage_number += from.no_damage_number;
    into.no_damage_marker += from.no_damage_marker;
    into.escape_lines += from.escape_lines;
    for (std::size_t kind = 0; kind < into.long_damage_lines.size(); ++kind) {
        into.long_damage_lines[kind] += from.long_damage_lines[kind];
    }
    into.line_feed_scans += from.line_feed_scans;
    into.carriage_return_scans += from.carriage_return_scans;
    into.utf16_scans += from.utf16_scans;
    for (std::size_t name = 0; name < into.inside_word_lines.size(); ++name) {
        // An example counts only with a nonzero line count, so the count is added last: zero in
        // `into` means the example of `from` is taken, otherwise the lesser word wins. Merging
        // "bat" and "ant" gives "ant" in either order.
        if (from.inside_word_lines[name] == 0) continue;
        const auto& example = from.inside_word_example[name];
        if (into.inside_word_lines[name] == 0 || std::strcmp(example.data(), into.inside_word_example[name].data()) < 0)
            into.inside_word_example[name] = example;  // the least word, as the scan keeps it
        into.inside_word_lines[name] += from.inside_word_lines[name];
    }
}

event_tally totals_of(const monster_list& list) {
    event_tally totals = list.past_rows;
    for (int index = 0; index < list.monster_count; ++index) {
        add_tallies(totals, list.monsters[static_cast<std::size_t>(index)].events);
    }
    return totals;
}

void start_totals(monster_list& list, line_tally& lines) {
    list.monster_count = 0;
    lines = line_tally{};
}

void reset_records(monster_list& list) {
    list.past_rows = event_tally{};
    // The rows of such a list go altogether and the loop has nothing left to do; otherwise the
    // names stay, and the kinds are voided with their bits.
    if (list.named_by_scan) list.monster_count = 0;
    for (int index = 0; index < list.monster_count; ++index) {
        list.monsters[static_cast<std::size_t>(index)].events = event_tally{};
    }
}

monster_tally& add_row(monster_list& list, std::string_view name, int attack) {
    monster_tally& row = list.monsters[static_cast<std::size_t>(list.monster_count++)];
    row.monster_name = {};
    // The name is cut to 79 bytes, so the zeroed array keeps a terminator.
    name.copy(row.monster_name.data(), std::min(name.size(), text_size - 1));
    row.attack = static_cast<std::int8_t>(attack);
    row.events = event_tally{};
    return row;
}

void repeat_names_for_attacks(monster_list& list, int attacks) {
    const int names = listed_name_count(list);
    // Cuts the list back to the listed names before the repeats are added. The names times
    // `attacks` must fit the list, as add_row checks no bound.
    list.monster_count = static_cast<std::int16_t>(names);
    for (int attack = 1; attack < attacks; ++attack) {
        // Rows end up in blocks by attack: with 3 names, name 1 of attack 1 is row 1 * 3 + 1 = 4,
        // the place where select_attack reads it.
        for (int index = 0; index < names; ++index) {
            add_row(list, name_of(list.monsters[static_cast<std::size_t>(index)]), attack);
        }
    }
    list.attack_count = static_cast<std::int8_t>(attacks);
}

void select_attack(const monster_list& rows, int attack, monster_list& view) {
    // `view` must be another list than `rows`, since it is emptied before the rows are read.
    view.monster_count = 0;
    view.named_by_scan = rows.named_by_scan;
    view.attack_count = 1;
    view.past_rows = event_tally{};
    // Events without a row are not told apart by attack, so they show only in the view of all
    // attacks, which a negative `attack` asks for.
    if (attack < 0) add_row_tallies(view, -1, rows, -1);
    if (!rows.named_by_scan) {
        const int names = listed_name_count(rows);
        for (int index = 0; index < names; ++index) {
            add_row(view, name_of(rows.monsters[static_cast<std::size_t>(index)]));
            for (int of = 0; of < rows.attack_count; ++of) {
                if (attack >= 0 && of != attack) continue;
                add_row_tallies(view, index, rows, of * names + index);
            }
        }
        return;
    }
    row_index index;
    index_rows(index, view);
    for (int at = 0; at < rows.monster_count; ++at) {
        const monster_tally& row = rows.monsters[static_cast<std::size_t>(at)];
        if (attack >= 0 && row.attack != attack) continue;
        // Rows are looked up by name alone, under attack 0, so those of one name merge. The view
        // gains at most one row for each row read, so it has room.
        add_row_tallies(view, row_named(index, view, name_of(row)), rows, at);
    }
}

void copy_records(monster_list& into, const monster_list& from) {
    std::copy_n(from.monsters.begin(), from.monster_count, into.monsters.begin());
    into.monster_count = from.monster_count;
    into.named_by_scan = from.named_by_scan;
    into.attack_count = from.attack_count;
    into.past_rows = from.past_rows;
    for (int row = -1; row < from.monster_count; ++row) {  // the kinds made: those counted
        const kind_tallies& made = kinds_at(from, row);
        kind_tallies& copy = kinds_at(into, row);
        // Kinds not met are left as they stand in `into`; their bits, already copied with the
        // events, say not to read them.
        for_each_kind_met(events_at(from, row).kinds_met, [&](std::size_t kind) { copy[kind] = made[kind]; });
    }
}

std::string_view name_of(const monster_tally& record) {
    return std::string_view(record.monster_name.data(), strnlen(record.monster_name.data(), text_size));
}

}  // namespace braxmore
