/*
 * Adds, totals, resets and copies the tallies of monster lists. Merging goes by row name when the
 * scan itself named the rows, and by row position otherwise; in the first case a name that finds
 * no free row has its events put into `past_rows`, so they still reach the totals. Only the first
 * `monster_count` rows are in use, and what stands beyond them is leftover that add_row clears
 * before reuse.
 */
#include "analysis/tally.hpp"

#include <algorithm>
#include <cstring>

namespace braxmore {
namespace {

void add_kind(damage_tally& into, const damage_tally& from) {
    into.count += from.count;
    into.with_damage += from.with_damage;
    into.sum += from.sum;
    if (from.least < into.least) into.least = from.least;
    if (from.greatest > into.greatest) into.greatest = from.greatest;
}

}  // namespace

void addtallies(event_tally& into, const event_tally& from) {
    into.misses += from.misses;
    add_kind(into.hits, from.hits);
    add_kind(into.crits, from.crits);
    add_kind(into.backstabs, from.backstabs);
    into.missed_backstabs += from.missed_backstabs;
}

namespace {

// The row of `into` named `name`, added when it has none and a row is free; null when none is.
monster_tally* row_named(monster_list& into, std::string_view name) {
    for (int index = 0; index < into.monster_count; ++index) {
        monster_tally& row = into.monsters[static_cast<std::size_t>(index)];
        if (name_of(row) == name) return &row;
    }
    // Checked only after the search, so a full list still finds the names it has.
    if (into.monster_count == max_rows) return nullptr;
    return &add_row(into, name);
}

// Rows the scan named are matched by name: `from` met its names in its own order, which after
// the rows of `into` is the order of first appearance in both.
void add_named_rows(monster_list& into, const monster_list& from, line_tally& into_lines) {
    for (int index = 0; index < from.monster_count; ++index) {
        const monster_tally& row = from.monsters[static_cast<std::size_t>(index)];
        if (monster_tally* same = row_named(into, name_of(row))) {
            addtallies(same->events, row.events);
            continue;
        }
        addtallies(into.past_rows, row.events);
        // Counts the events that found no row; the two backstab counts are added beside what
        // swings gives.
        into_lines.past_row_events += swings(row.events) + row.events.backstabs.count + row.events.missed_backstabs;
    }
}

}  // namespace

void addtallies(monster_list& into, line_tally& into_lines, const monster_list& from, const line_tally& from_lines) {
    if (into.named_by_scan) {
        add_named_rows(into, from, into_lines);
    } else {
        // Rows are paired by position, so `from` must hold the same monsters in the same order.
        for (int index = 0; index < into.monster_count; ++index) {
            const auto at = static_cast<std::size_t>(index);
            addtallies(into.monsters[at].events, from.monsters[at].events);
        }
    }
    addtallies(into.past_rows, from.past_rows);
    for (std::size_t rule = 0; rule < into_lines.rule_lines.size(); ++rule) {
        into_lines.rule_lines[rule] += from_lines.rule_lines[rule];
    }
    into_lines.past_row_events += from_lines.past_row_events;
    into_lines.text_lines += from_lines.text_lines;
    for (std::size_t kind = 0; kind < into_lines.kind_lines.size(); ++kind) {
        into_lines.kind_lines[kind] += from_lines.kind_lines[kind];
    }
    into_lines.no_monster += from_lines.no_monster;
    into_lines.no_damage_number += from_lines.no_damage_number;
    into_lines.no_damage_marker += from_lines.no_damage_marker;
    into_lines.escape_lines += from_lines.escape_lines;
    for (std::size_t kind = 0; kind < into_lines.long_damage_lines.size(); ++kind) {
        into_lines.long_damage_lines[kind] += from_lines.long_damage_lines[kind];
    }
    into_lines.line_feed_scans += from_lines.line_feed_scans;
    into_lines.carriage_return_scans += from_lines.carriage_return_scans;
}

event_tally totals_of(const monster_list& list) {
    // Starts from the events that have no row, or the totals would fall short of what was counted.
    event_tally totals = list.past_rows;
    for (int index = 0; index < list.monster_count; ++index) {
        addtallies(totals, list.monsters[static_cast<std::size_t>(index)].events);
    }
    return totals;
}

void starttotals(monster_list& list, line_tally& lines) {
    list.monster_count = 0;
    lines = line_tally{};
}

void resetrecords(monster_list& list) {
    list.past_rows = event_tally{};
    // Dropping the count first makes the loop below do nothing for such a list, as its rows come
    // from the next scan.
    if (list.named_by_scan) list.monster_count = 0;
    for (int index = 0; index < list.monster_count; ++index) {
        list.monsters[static_cast<std::size_t>(index)].events = event_tally{};
    }
}

monster_tally& add_row(monster_list& list, std::string_view name) {
    // There is no bound check here: the caller must have made sure that a row is free, as
    // row_named does.
    monster_tally& row = list.monsters[static_cast<std::size_t>(list.monster_count++)];
    row.monster_name = {};
    // At most 79 bytes go into the 80 zeroed ones, so a longer name is cut and a terminator
    // remains.
    name.copy(row.monster_name.data(), std::min(name.size(), text_size - 1));
    row.events = event_tally{};
    return row;
}

void copyrecords(monster_list& into, const monster_list& from) {
    std::copy_n(from.monsters.begin(), from.monster_count, into.monsters.begin());
    into.monster_count = from.monster_count;
    into.named_by_scan = from.named_by_scan;
    into.past_rows = from.past_rows;
}

std::string_view name_of(const monster_tally& record) {
    // The search for the terminator stops at the array's end, so a name without one gives 80
    // characters.
    return std::string_view(record.monster_name.data(), strnlen(record.monster_name.data(), text_size));
}

}  // namespace braxmore
