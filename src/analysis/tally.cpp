#include "analysis/tally.hpp"

#include <cstring>

namespace braxmore {

void starttotals(monster_list& list, run_totals& totals) {
    list.monster_count = 0;
    totals = run_totals{};
}

void resetrecords(monster_list& list) {
    for (int index = 0; index < list.monster_count; ++index) {
        mystruct& record = list.monsters[static_cast<std::size_t>(index)];
        mystruct fresh;
        fresh.monster_name = record.monster_name;
        record = fresh;
    }
}

namespace {

void add_extremes(extreme& minimum, extreme& maximum, extreme other_minimum, extreme other_maximum) {
    if (other_minimum < minimum) minimum = other_minimum;
    if (other_maximum > maximum) maximum = other_maximum;
}

}  // namespace

void addtallies(monster_list& into, run_totals& into_totals, const monster_list& from, const run_totals& from_totals) {
    for (int index = 0; index < into.monster_count; ++index) {
        mystruct& to = into.monsters[static_cast<std::size_t>(index)];
        const mystruct& more = from.monsters[static_cast<std::size_t>(index)];
        to.swing_cnt += more.swing_cnt;
        to.miss_cnt += more.miss_cnt;
        to.hit_cnt += more.hit_cnt;
        to.crit_cnt += more.crit_cnt;
        to.miss_bs_cnt += more.miss_bs_cnt;
        to.backstab_cnt += more.backstab_cnt;
        add_extremes(to.min_backstab, to.max_backstab, more.min_backstab, more.max_backstab);
        add_extremes(to.min_crit, to.max_crit, more.min_crit, more.max_crit);
        add_extremes(to.min_hit, to.max_hit, more.min_hit, more.max_hit);
        to.tot_hit_damage += more.tot_hit_damage;
        to.tot_crit_damage += more.tot_crit_damage;
        to.tot_backstab_damage += more.tot_backstab_damage;
    }
    run_totals& to = into_totals;
    const run_totals& more = from_totals;
    to.total_swings += more.total_swings;
    to.total_hits += more.total_hits;
    to.total_crits += more.total_crits;
    to.total_miss_bs += more.total_miss_bs;
    to.total_backstabs += more.total_backstabs;
    to.total_miss += more.total_miss;
    add_extremes(to.min_backstab, to.max_backstab, more.min_backstab, more.max_backstab);
    add_extremes(to.min_crit, to.max_crit, more.min_crit, more.max_crit);
    add_extremes(to.min_hit, to.max_hit, more.min_hit, more.max_hit);
    to.total_hit_damage += more.total_hit_damage;
    to.total_crit_damage += more.total_crit_damage;
    to.total_backstab_damage += more.total_backstab_damage;
    to.text_lines += more.text_lines;
}

std::string_view name_of(const mystruct& record) {
    return std::string_view(record.monster_name.data(), strnlen(record.monster_name.data(), text_size));
}

}  // namespace braxmore
