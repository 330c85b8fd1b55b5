#include "analysis/classify.hpp"

#include "analysis/damage.hpp"

namespace braxmore {
namespace {

bool contains(std::string_view line, std::string_view text) { return line.find(text) != std::string_view::npos; }

void lower_to(extreme& minimum, extreme value) {
    if (value < minimum) minimum = value;
}

void raise_to(extreme& maximum, extreme value) {
    if (value > maximum) maximum = value;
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
    ++totals.total_hits;
    ++record.hit_cnt;
    totals.total_hit_damage += static_cast<tally>(damage);
    record.tot_hit_damage += static_cast<tally>(damage);
    lower_to(totals.min_hit, damage);
    raise_to(totals.max_hit, damage);
    lower_to(record.min_hit, damage);
    raise_to(record.max_hit, damage);
}

void apply_crit(mystruct& record, run_totals& totals, extreme damage) {
    ++record.swing_cnt;
    ++totals.total_swings;
    ++totals.total_crits;
    ++record.crit_cnt;
    totals.total_crit_damage += static_cast<tally>(damage);
    record.tot_crit_damage += static_cast<tally>(damage);
    lower_to(totals.min_crit, damage);
    raise_to(totals.max_crit, damage);
    lower_to(record.min_crit, damage);
    raise_to(record.max_crit, damage);
}

void apply_backstab(mystruct& record, run_totals& totals, extreme damage) {
    ++totals.total_backstabs;
    ++record.backstab_cnt;
    totals.total_backstab_damage += static_cast<tally>(damage);
    record.tot_backstab_damage += static_cast<tally>(damage);
    lower_to(totals.min_backstab, damage);
    raise_to(totals.max_backstab, damage);
    lower_to(record.min_backstab, damage);
    raise_to(record.max_backstab, damage);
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

}  // namespace

int actionkind(std::string_view line, const action_table& actions) {
    for (int kind = 0; kind < action_kinds; ++kind) {
        if (actions.present[static_cast<std::size_t>(kind)] && contains(line, action_text(actions, kind))) return kind;
    }
    return -1;
}

void countkind(std::string_view line, int kind, monster_list& list, run_totals& totals) {
    // A miss line holding " damage!" is a hit. The damage depends on the line alone, so a hit
    // or crit whose damage is not above 0 is passed over by every candidate: no search needed.
    bool counts_as_hit = kind == hit || (kind == miss && contains(line, " damage!"));
    extreme damage = 0;
    if (counts_as_hit || kind == crit) {
        damage = getdamage(line);
        if (damage <= 0) return;
    }
    mystruct* record = first_candidate(line, list);
    if (record == nullptr) return;
    if (counts_as_hit) {
        apply_hit(*record, totals, damage);
    } else if (kind == miss) {
        apply_miss(*record, totals);
    } else if (kind == crit) {
        apply_crit(*record, totals, damage);
    } else if (kind == backstab) {
        apply_backstab(*record, totals, getdamage(line));
    } else {
        apply_missed_backstab(*record, totals);
    }
}

void countline(std::string_view line, const action_table& actions, monster_list& list, run_totals& totals) {
    int kind = actionkind(line, actions);
    if (kind >= 0) countkind(line, kind, list, totals);
}

}  // namespace braxmore
