#include "analysis/classify.hpp"

#include <array>

#include "analysis/damage.hpp"
#include "analysis/search.hpp"

namespace braxmore {
namespace {

bool contains(std::string_view line, std::string_view text) { return line.find(text) != std::string_view::npos; }

// The tallies of one kind of damage event, in a record or in the run totals.
struct damage_tallies {
    tally& count;
    tally& sum;
    extreme& minimum;
    extreme& maximum;
};

void add_damage(damage_tallies tallies, extreme damage) {
    ++tallies.count;
    tallies.sum += static_cast<tally>(damage);
    if (damage < tallies.minimum) tallies.minimum = damage;
    if (damage > tallies.maximum) tallies.maximum = damage;
}

void apply_miss(mystruct& record, run_totals& totals) {
    ++record.swing_cnt;
    ++record.miss_cnt;
    ++totals.total_swings;
    ++totals.total_miss;
}

void apply_hit(mystruct& record, run_totals& totals, extreme damage) {
    ++record.swing_cnt;
    ++totals.total_swings;
    add_damage({record.hit_cnt, record.tot_hit_damage, record.min_hit, record.max_hit}, damage);
    add_damage({totals.total_hits, totals.total_hit_damage, totals.min_hit, totals.max_hit}, damage);
}

void apply_crit(mystruct& record, run_totals& totals, extreme damage) {
    ++record.swing_cnt;
    ++totals.total_swings;
    add_damage({record.crit_cnt, record.tot_crit_damage, record.min_crit, record.max_crit}, damage);
    add_damage({totals.total_crits, totals.total_crit_damage, totals.min_crit, totals.max_crit}, damage);
}

void apply_backstab(mystruct& record, run_totals& totals, extreme damage) {
    add_damage({record.backstab_cnt, record.tot_backstab_damage, record.min_backstab, record.max_backstab}, damage);
    add_damage({totals.total_backstabs, totals.total_backstab_damage, totals.min_backstab, totals.max_backstab},
               damage);
}

void apply_missed_backstab(mystruct& record, run_totals& totals) {
    ++totals.total_miss_bs;
    ++record.miss_bs_cnt;
}

// The first monster of the list whose name occurs in the line, or null.
mystruct* first_candidate(std::string_view line, monster_list& list) {
    for (int count = 0; count < list.monster_count; ++count) {
        mystruct& record = list.monsters[static_cast<std::size_t>(count)];
        if (contains(line, name_of(record))) return &record;
    }
    return nullptr;
}

// The action kind of a line: the first whose text occurs in it, or -1.
int actionkind(std::string_view line, const action_table& actions) {
    for (int kind = 0; kind < action_kinds; ++kind) {
        if (actions.present[static_cast<std::size_t>(kind)] && contains(line, action_text(actions, kind))) return kind;
    }
    return -1;
}

// countevent for a line whose first " damage" starts at `marker` (npos: it has none); built
// into each caller, as the scan calls it once per found line.
[[gnu::always_inline]] inline void count_event(std::string_view line, int kind, mystruct* record, std::size_t marker,
                                               run_totals& totals) {
    ++totals.text_lines;
    if (record == nullptr) return;
    // A miss line holding " damage!" is a hit; its first " damage!" cannot stand before the
    // first " damage". The damage depends on the line alone, so a hit or crit whose damage is
    // not above 0 would be passed over by every later candidate as well.
    bool counts_as_hit = kind == hit || (kind == miss && marker != std::string_view::npos &&
                                         find_text(line.substr(marker), " damage!") != std::string_view::npos);
    if (counts_as_hit || kind == crit) {
        extreme damage = damage_before(line, marker);
        if (damage <= 0) return;
        if (counts_as_hit) {
            apply_hit(*record, totals, damage);
        } else {
            apply_crit(*record, totals, damage);
        }
    } else if (kind == miss) {
        apply_miss(*record, totals);
    } else if (kind == backstab) {
        apply_backstab(*record, totals, damage_before(line, marker));
    } else {
        apply_missed_backstab(*record, totals);
    }
}

// Adds the line's event of kind `kind` to `record`, the first listed monster in the line (null: none).
void countevent(std::string_view line, int kind, mystruct* record, run_totals& totals) {
    count_event(line, kind, record, find_damage_marker(line), totals);
}

}  // namespace

void count_found_lines(const found_line* lines, int count, monster_list& list, run_totals& totals) {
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
        const found_line& line = lines[index];
        if (!line.classified) continue;
        ++totals.text_lines;
        if (line.monster < 0) continue;
        int kind = line.kind;
        // A miss line holding " damage!" is a hit; its first " damage!" cannot stand before the
        // first " damage". One test, on a value that is rarely anything but npos.
        const std::size_t miss_marker = line.marker | (std::size_t{0} - static_cast<std::size_t>(kind != miss));
        if (miss_marker != std::string_view::npos &&
            find_text(std::string_view(line.begin, line.length).substr(miss_marker), " damage!") !=
                std::string_view::npos) {
            kind = hit;
        }
        const auto shift = static_cast<unsigned>(8 * kind);
        of_kind[static_cast<std::size_t>(kind)][(in_kind >> shift) & 0xffU] = static_cast<std::uint8_t>(index);
        in_kind += std::uint64_t{1} << shift;
    }
    const auto each_of = [&](int kind, auto count_one) {
        const auto& indices = of_kind[static_cast<std::size_t>(kind)];
        const auto lines_of_kind = static_cast<int>((in_kind >> (8 * kind)) & 0xffU);
        for (int at = 0; at < lines_of_kind; ++at) {
            const found_line& line = lines[indices[static_cast<std::size_t>(at)]];
            count_one(list.monsters[static_cast<std::size_t>(line.monster)], line);
        }
    };
    const auto damage_of = [](const found_line& line) {
        return damage_before(std::string_view(line.begin, line.length), line.marker);
    };
    each_of(miss, [&](mystruct& record, const found_line&) { apply_miss(record, totals); });
    each_of(hit, [&](mystruct& record, const found_line& line) {
        if (const extreme damage = damage_of(line); damage > 0) apply_hit(record, totals, damage);
    });
    each_of(crit, [&](mystruct& record, const found_line& line) {
        if (const extreme damage = damage_of(line); damage > 0) apply_crit(record, totals, damage);
    });
    each_of(backstab, [&](mystruct& record, const found_line& line) { apply_backstab(record, totals, damage_of(line)); });
    each_of(missed_backstab, [&](mystruct& record, const found_line&) { apply_missed_backstab(record, totals); });
}

void countline(std::string_view line, const action_table& actions, monster_list& list, run_totals& totals) {
    int kind = actionkind(line, actions);
    if (kind >= 0) countevent(line, kind, first_candidate(line, list), totals);
}

}  // namespace braxmore
