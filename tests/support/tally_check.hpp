// Checks shared by the scan's tests and its fuzz harness.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "analysis/tally.hpp"

namespace braxmore::testing_support {

/// Whether records and run totals agree: swings = misses + hits + crits in every record, every run
/// total the sum or extreme of the records', every extreme within 0..999. `why` says what broke.
inline bool tallies_consistent(const monster_list& list, const run_totals& totals, std::string& why) {
    run_totals sum;
    for (int index = 0; index < list.monster_count; ++index) {
        const mystruct& r = list.monsters[static_cast<std::size_t>(index)];
        if (r.swing_cnt != r.miss_cnt + r.hit_cnt + r.crit_cnt) {
            why = "swings of monster " + std::to_string(index) + " are not misses + hits + crits";
            return false;
        }
        for (extreme e : {r.max_backstab, r.max_crit, r.max_hit, r.min_backstab, r.min_crit, r.min_hit}) {
            if (e < 0 || e > 999) {
                why = "an extreme of monster " + std::to_string(index) + " is outside 0..999";
                return false;
            }
        }
        sum.total_swings += r.swing_cnt;
        sum.total_hits += r.hit_cnt;
        sum.total_crits += r.crit_cnt;
        sum.total_miss += r.miss_cnt;
        sum.total_backstabs += r.backstab_cnt;
        sum.total_miss_bs += r.miss_bs_cnt;
        sum.total_hit_damage += r.tot_hit_damage;
        sum.total_crit_damage += r.tot_crit_damage;
        sum.total_backstab_damage += r.tot_backstab_damage;
        sum.max_backstab = std::max(sum.max_backstab, r.max_backstab);
        sum.max_crit = std::max(sum.max_crit, r.max_crit);
        sum.max_hit = std::max(sum.max_hit, r.max_hit);
        sum.min_backstab = std::min(sum.min_backstab, r.min_backstab);
        sum.min_crit = std::min(sum.min_crit, r.min_crit);
        sum.min_hit = std::min(sum.min_hit, r.min_hit);
    }
    sum.text_lines = totals.text_lines;  // counted per line, not per record
    if (std::memcmp(&sum, &totals, sizeof sum) != 0) {
        why = "the run totals are not the sums and extremes of the records";
        return false;
    }
    return true;
}

/// Whether two scans gave exactly the same records and run totals.
inline bool same_tallies(const monster_list& a, const run_totals& a_totals, const monster_list& b,
                         const run_totals& b_totals) {
    if (a.monster_count != b.monster_count || std::memcmp(&a_totals, &b_totals, sizeof a_totals) != 0) return false;
    for (int index = 0; index < a.monster_count; ++index) {
        if (std::memcmp(&a.monsters[static_cast<std::size_t>(index)], &b.monsters[static_cast<std::size_t>(index)],
                        sizeof(mystruct)) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace braxmore::testing_support
