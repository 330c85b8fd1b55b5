#include "analysis/rules/classify.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "analysis/rules/damage.hpp"
#include "analysis/rules/search.hpp"

namespace braxmore {
namespace {

static_assert(action_kinds == action_kinds);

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

// 2. The damage a line of kind `Kind` carries: the number before its marker, for the kinds that
//    have one.
template <int Kind>
[[gnu::always_inline]] inline extreme damage_of(std::string_view line, std::size_t marker) {
    if constexpr (Kind == miss || Kind == missed_backstab) {
        return 0;
    } else {
        return damage_before(line, marker);
    }
}

// 3. Whether a hit or a crit with `damage` counts: only when the damage is above 0; if not, why.
[[gnu::always_inline]] inline line_outcome damage_outcome(extreme damage, std::size_t marker) {
    if (damage > 0) return line_outcome::counted;
    return marker == std::string_view::npos ? line_outcome::no_damage_marker : line_outcome::no_damage_number;
}

// Keeps why a hit or crit line counted for nothing; true when it did.
[[gnu::always_inline]] inline bool note_uncounted(line_tally& lines, line_outcome outcome) {
    if (outcome == line_outcome::no_damage_marker) ++lines.no_damage_marker;
    if (outcome == line_outcome::no_damage_number) ++lines.no_damage_number;
    return outcome != line_outcome::counted;
}

// 4. What a line of kind `Kind` adds to its monster's record: a miss or a missed backstab one
//    count; a backstab its damage, whatever it is; a hit or a crit its damage when it counts,
//    and otherwise nothing, which the line counts keep by why.
template <int Kind>
[[gnu::always_inline]] inline void count_weapon_event(event_tally& record, line_tally& lines, extreme damage,
                                                      std::size_t marker) {
    if constexpr (Kind == hit || Kind == crit) {
        if (note_uncounted(lines, damage_outcome(damage, marker))) return;
    }
    add_event<Kind>(record, damage, true);
}

// 5. A hit, crit or backstab whose number has more digits than the three read is noted, for
//    the warning that says how a weapon file reads it.
template <int Kind>
[[gnu::always_inline]] inline void note_long_damage(line_tally& lines, std::string_view line, std::size_t marker) {
    if constexpr (Kind == hit || Kind == crit || Kind == backstab) {
        lines.long_damage_lines[Kind - hit] += damage_has_more_digits(line, marker) ? 1 : 0;
    }
}

// 6. While a kind has neither counted a line nor been seen in one, the lines of earlier kinds are
//    looked at for its text: so a text that never counted is told apart from one that never
//    stood in a line. Once every kind was met, nothing more is looked at.
bool any_kind_unmet(const action_table& actions, const line_tally& lines) {
    for (std::size_t kind = 1; kind < action_kinds; ++kind) {
        if (actions.present[kind] && lines.kind_lines[kind] == 0 && lines.later_text_lines[kind] == 0) return true;
    }
    return false;
}

void note_later_texts(std::string_view line, int kind, const action_table& actions, line_tally& lines) {
    for (int later = kind + 1; later < action_kinds; ++later) {
        const auto at = static_cast<std::size_t>(later);
        if (!actions.present[at] || lines.kind_lines[at] != 0 || lines.later_text_lines[at] != 0) continue;
        if (line.find(action_text(actions, later)) != std::string_view::npos) ++lines.later_text_lines[at];
    }
}

// 7. A name counts wherever it stands in the line, also inside a longer word ('orc' in
//    'sorcerer'): the lines where it stands in none of its places as a word are noted, with the
//    word around its first place, for the warning that says so.
bool is_word_byte(char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

bool stands_as_word(std::string_view line, std::size_t at, std::size_t length) {
    const std::size_t after = at + length;
    return (at == 0 || !is_word_byte(line[at - 1])) && (after >= line.size() || !is_word_byte(line[after]));
}

[[gnu::always_inline]] inline void note_name_in_words(std::string_view line, int monster, std::string_view name,
                                                      std::uint32_t first, line_tally& lines) {
    if (name.empty()) return;
    std::size_t at = first != no_name_place ? first : line.find(name);
    if (at == std::string_view::npos || stands_as_word(line, at, name.size())) return;  // the usual line
    const std::size_t first_place = at;
    for (at = line.find(name, at + 1); at != std::string_view::npos; at = line.find(name, at + 1)) {
        if (stands_as_word(line, at, name.size())) return;
    }
    const auto index = static_cast<std::size_t>(monster);
    std::size_t begin = first_place;
    std::size_t end = first_place + name.size();
    while (begin > 0 && is_word_byte(line[begin - 1])) --begin;
    while (end < line.size() && is_word_byte(line[end])) ++end;
    std::array<char, text_size> word{};
    line.substr(begin, std::min(end - begin, word.size() - 1)).copy(word.data(), word.size() - 1);
    // The least word in byte order is kept, so that the example is the same however the lines
    // were cut into blocks and chunks and in whatever order their pieces were counted.
    auto& example = lines.inside_word_example[index];
    if (lines.inside_word_lines[index]++ == 0 || std::strcmp(word.data(), example.data()) < 0) example = word;
}

bool contains(std::string_view line, std::string_view text) { return line.find(text) != std::string_view::npos; }

// The index of the first monster of the list whose name occurs in the line, or -1.
int first_candidate(std::string_view line, const monster_list& list) {
    for (int index = 0; index < listed_name_count(list); ++index) {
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

void count_found_lines(const found_line* found, int count, const action_table& actions, monster_list& list,
                       line_tally& lines) {
    if (any_kind_unmet(actions, lines)) {
        for (int index = 0; index < count; ++index) {
            if (found[index].classified) note_later_texts(text_of(found[index]), found[index].kind, actions, lines);
        }
    }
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
        note_name_in_words(text_of(line), line.monster, name_of(list.monsters[static_cast<std::size_t>(line.monster)]),
                           line.name_place, lines);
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
            count_weapon_event<Kind>(list.monsters[static_cast<std::size_t>(line.monster)].events, lines,
                                     damage_of<Kind>(text_of(line), line.marker), line.marker);
            note_long_damage<Kind>(lines, text_of(line), line.marker);
        }
    };
    count_kind.template operator()<miss>();
    count_kind.template operator()<hit>();
    count_kind.template operator()<crit>();
    count_kind.template operator()<backstab>();
    count_kind.template operator()<missed_backstab>();
}

line_verdict judge_weapon_line(std::string_view line, int text_kind, const monster_list& list, line_tally& lines,
                               const extreme* known_damage) {
    line_verdict verdict;
    verdict.text_kind = text_kind;
    verdict.monster = first_candidate(line, list);
    if (verdict.monster < 0) {
        ++lines.no_monster;
        verdict.outcome = line_outcome::no_monster;
        return verdict;
    }
    note_name_in_words(line, verdict.monster, name_of(list.monsters[static_cast<std::size_t>(verdict.monster)]),
                       no_name_place, lines);
    if (known_damage != nullptr) {  // a rule's {damage}: its number, whatever it is
        verdict.kind = text_kind;
        verdict.damage = *known_damage;
        return verdict;
    }
    const std::size_t marker = find_damage_marker(line);
    verdict.kind = counted_kind(line, text_kind, marker);
    if (verdict.kind != miss && verdict.kind != missed_backstab) verdict.damage = damage_before(line, marker);
    if (verdict.kind == hit || verdict.kind == crit) {
        verdict.outcome = damage_outcome(verdict.damage, marker);
        note_uncounted(lines, verdict.outcome);
    }
    if (verdict.kind == hit || verdict.kind == crit || verdict.kind == backstab) {
        lines.long_damage_lines[static_cast<std::size_t>(verdict.kind - hit)] +=
            damage_has_more_digits(line, marker) ? 1 : 0;
    }
    return verdict;
}

line_verdict count_line(std::string_view line, const action_table& actions, monster_list& list, line_tally& lines) {
    const int text_kind = actionkind(line, actions);
    if (text_kind < 0) return line_verdict{};
    ++lines.text_lines;
    ++lines.kind_lines[static_cast<std::size_t>(text_kind)];
    if (any_kind_unmet(actions, lines)) note_later_texts(line, text_kind, actions, lines);
    const line_verdict verdict = judge_weapon_line(line, text_kind, list, lines, nullptr);
    if (verdict.outcome == line_outcome::counted) {
        add_event(list.monsters[static_cast<std::size_t>(verdict.monster)].events, verdict.kind, verdict.damage, true);
    }
    return verdict;
}

}  // namespace braxmore
