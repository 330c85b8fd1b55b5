#include "analysis/tally.hpp"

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

void addtallies(monster_list& into, line_tally& into_lines, const monster_list& from, const line_tally& from_lines) {
    for (int index = 0; index < into.monster_count; ++index) {
        const auto at = static_cast<std::size_t>(index);
        addtallies(into.monsters[at].events, from.monsters[at].events);
    }
    into_lines.text_lines += from_lines.text_lines;
    for (std::size_t kind = 0; kind < into_lines.kind_lines.size(); ++kind) {
        into_lines.kind_lines[kind] += from_lines.kind_lines[kind];
    }
    into_lines.no_monster += from_lines.no_monster;
    into_lines.no_damage_number += from_lines.no_damage_number;
    into_lines.no_damage_marker += from_lines.no_damage_marker;
    into_lines.escape_lines += from_lines.escape_lines;
}

event_tally totals_of(const monster_list& list) {
    event_tally totals;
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
    for (int index = 0; index < list.monster_count; ++index) {
        list.monsters[static_cast<std::size_t>(index)].events = event_tally{};
    }
}

std::string_view name_of(const monster_tally& record) {
    return std::string_view(record.monster_name.data(), strnlen(record.monster_name.data(), text_size));
}

}  // namespace braxmore
