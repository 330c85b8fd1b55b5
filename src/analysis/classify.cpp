#include "analysis/classify.hpp"

#include <array>
#include <cstdint>

#include "analysis/damage.hpp"
#include "analysis/search.hpp"

namespace braxmore {
namespace {

static_assert(line_kinds == action_kinds);

// The counting rule, in two steps that every scan path takes.
//
// 1. The kind a line counts as: the first kind whose text occurs in it, except that a miss line
//    holding " damage!" is a hit. Its first " damage!" cannot stand before its first " damage"
//    (at `marker`; npos: none), so only the rest of the line from there is searched.
[[gnu::always_inline]] inline int counted_kind(std::string_view line, int kind, std::size_t marker) {
    // One test, on a value that is rarely anything but npos: the marker of a miss line.
    const std::size_t miss_marker = marker | (std::size_t{0} - static_cast<std::size_t>(kind != miss));
    if (miss_marker != std::string_view::npos &&
        find_text(line.substr(miss_marker), " damage!") != std::string_view::npos) {
        return hit;
    }
    return kind;
}

// 2. What a line of kind `Kind` adds to its monster's record: a miss or a missed backstab one
//    count; a backstab its damage, whatever it is; a hit or a crit its damage when that is above
//    0, and nothing otherwise, which the line counts keep by why.
template <int Kind>
[[gnu::always_inline]] inline void add_event(event_tally& record, line_tally& lines, std::string_view line,
                                             std::size_t marker) {
    if constexpr (Kind == miss) {
        ++record.misses;
    } else if constexpr (Kind == missed_backstab) {
        ++record.missed_backstabs;
    } else if constexpr (Kind == backstab) {
        add_damage(record.backstabs, damage_before(line, marker));
    } else {
        static_assert(Kind == hit || Kind == crit);
        if (const extreme damage = damage_before(line, marker); damage > 0) {
            add_damage(Kind == hit ? record.hits : record.crits, damage);
        } else if (marker == std::string_view::npos) {
            ++lines.no_damage_marker;
        } else {
            ++lines.no_damage_number;
        }
    }
}

void add_event_of_kind(int kind, event_tally& record, line_tally& lines, std::string_view line, std::size_t marker) {
    switch (kind) {
        case miss: add_event<miss>(record, lines, line, marker); break;
        case hit: add_event<hit>(record, lines, line, marker); break;
        case crit: add_event<crit>(record, lines, line, marker); break;
        case backstab: add_event<backstab>(record, lines, line, marker); break;
        default: add_event<missed_backstab>(record, lines, line, marker); break;
    }
}

bool contains(std::string_view line, std::string_view text) { return line.find(text) != std::string_view::npos; }

// The index of the first monster of the list whose name occurs in the line, or -1.
int first_candidate(std::string_view line, const monster_list& list) {
    for (int index = 0; index < list.monster_count; ++index) {
        if (contains(line, name_of(list.monsters[static_cast<std::size_t>(index)]))) return index;
    }
    return -1;
}

// The action kind of a line: the first whose text occurs in it, or -1.
int actionkind(std::string_view line, const action_table& actions) {
    for (int kind = 0; kind < action_kinds; ++kind) {
        if (actions.present[static_cast<std::size_t>(kind)] && contains(line, action_text(actions, kind))) return kind;
    }
    return -1;
}

std::string_view text_of(const found_line& line) { return std::string_view(line.begin, line.length); }

}  // namespace

void count_found_lines(const found_line* found, int count, monster_list& list, line_tally& lines) {
    // The lines are first sorted by the kind they count as, then each kind is counted in a loop
    // of its own: the kind differs from line to line, and a branch on it would often be
    // mispredicted. Counting in another order gives the same tallies.
    std::array<std::array<std::uint8_t, found_batch>, action_kinds> of_kind;
    // How many lines each kind has so far, eight bits a kind in one register: counts kept in
    // memory, each read right after another kind's count was written, would often make the
    // processor undo a read it had made too early.
    static_assert(found_batch < 256 && action_kinds * 8 <= 64);
    std::uint64_t in_kind = 0;
    for (int index = 0; index < count; ++index) {
        const found_line& line = found[index];
        if (!line.classified) continue;
        ++lines.text_lines;
        ++lines.kind_lines[static_cast<std::size_t>(line.kind)];
        if (line.monster < 0) {
            ++lines.no_monster;
            continue;
        }
        const int kind = counted_kind(text_of(line), line.kind, line.marker);
        const auto shift = static_cast<unsigned>(8 * kind);
        of_kind[static_cast<std::size_t>(kind)][(in_kind >> shift) & 0xffU] = static_cast<std::uint8_t>(index);
        in_kind += std::uint64_t{1} << shift;
    }
    const auto count_kind = [&]<int Kind>() {
        const auto& indices = of_kind[static_cast<std::size_t>(Kind)];
        const auto lines_of_kind = static_cast<int>((in_kind >> (8 * Kind)) & 0xffU);
        for (int at = 0; at < lines_of_kind; ++at) {
            const found_line& line = found[indices[static_cast<std::size_t>(at)]];
            add_event<Kind>(list.monsters[static_cast<std::size_t>(line.monster)].events, lines, text_of(line),
                            line.marker);
        }
    };
    count_kind.template operator()<miss>();
    count_kind.template operator()<hit>();
    count_kind.template operator()<crit>();
    count_kind.template operator()<backstab>();
    count_kind.template operator()<missed_backstab>();
}

line_verdict classifyline(std::string_view line, const action_table& actions, const monster_list& list) {
    line_verdict verdict;
    verdict.text_kind = actionkind(line, actions);
    if (verdict.text_kind < 0) return verdict;
    verdict.monster = first_candidate(line, list);
    if (verdict.monster < 0) {
        verdict.outcome = line_outcome::no_monster;
        return verdict;
    }
    const std::size_t marker = find_damage_marker(line);
    verdict.kind = counted_kind(line, verdict.text_kind, marker);
    verdict.damage = verdict.kind == miss || verdict.kind == missed_backstab ? 0 : damage_before(line, marker);
    if ((verdict.kind == hit || verdict.kind == crit) && verdict.damage <= 0) {
        verdict.outcome =
            marker == std::string_view::npos ? line_outcome::no_damage_marker : line_outcome::no_damage_number;
    }
    return verdict;
}

void countline(std::string_view line, const action_table& actions, monster_list& list, line_tally& lines) {
    const int kind = actionkind(line, actions);
    if (kind < 0) return;
    ++lines.text_lines;
    ++lines.kind_lines[static_cast<std::size_t>(kind)];
    const int monster = first_candidate(line, list);
    if (monster < 0) {
        ++lines.no_monster;
        return;
    }
    const std::size_t marker = find_damage_marker(line);
    add_event_of_kind(counted_kind(line, kind, marker), list.monsters[static_cast<std::size_t>(monster)].events, lines,
                      line, marker);
}

}  // namespace braxmore
