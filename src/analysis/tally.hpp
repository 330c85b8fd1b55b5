// Tally records of the monsters and the run totals.
//
// Counts and damage sums are exact 64-bit integers (a 32-bit float count would stop
// rising at 16,777,216); extremes are whole damages from 0 to 999.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace braxmore {

/// Most monsters a list can hold.
inline constexpr int max_monsters = 50;

/// Characters of a monster name or action text, terminator included.
inline constexpr std::size_t text_size = 80;

/// Starting value of every minimum: above any damage a line can carry.
inline constexpr std::int32_t no_minimum = 999;

/// A count or damage sum.
using tally = std::uint64_t;

/// A damage extreme.
using extreme = std::int32_t;

/// The tallies of one monster.
struct mystruct {
    std::array<char, text_size> monster_name{};
    tally swing_cnt = 0;
    tally miss_cnt = 0;
    tally hit_cnt = 0;
    tally crit_cnt = 0;
    tally miss_bs_cnt = 0;
    tally backstab_cnt = 0;
    extreme max_backstab = 0;
    extreme max_crit = 0;
    extreme max_hit = 0;
    extreme min_backstab = no_minimum;
    extreme min_crit = no_minimum;
    extreme min_hit = no_minimum;
    tally tot_hit_damage = 0;
    tally tot_crit_damage = 0;
    tally tot_backstab_damage = 0;
};

/// The monster list: the first `monster_count` records are in use, in list order.
struct monster_list {
    std::array<mystruct, max_monsters> monsters{};
    std::int16_t monster_count = 0;
};

/// The tallies over every monster of the run.
struct run_totals {
    tally total_swings = 0;
    tally total_hits = 0;
    tally total_crits = 0;
    tally total_miss_bs = 0;
    tally total_backstabs = 0;
    tally total_miss = 0;
    extreme max_backstab = 0;
    extreme min_backstab = no_minimum;
    extreme max_crit = 0;
    extreme min_crit = no_minimum;
    extreme max_hit = 0;
    extreme min_hit = no_minimum;
    tally total_hit_damage = 0;
    tally total_crit_damage = 0;
    tally total_backstab_damage = 0;
    // Lines that held an action text, whether or not a listed monster was in them: none at all
    // usually means a message typed in the wrong letter case.
    tally text_lines = 0;
};

/// Run-total start: an empty list and every run total at its starting value.
void starttotals(monster_list& list, run_totals& totals);

/// Record reset: every record in use takes its starting tallies; names stay.
void resetrecords(monster_list& list);

/// Adds the tallies of `from` (the same monsters, scanned over another part of the capture) to
/// `into`: counts and sums add up, extremes take the more extreme.
void addtallies(monster_list& into, run_totals& into_totals, const monster_list& from, const run_totals& from_totals);

/// The name of a record as text, up to its terminator.
std::string_view name_of(const mystruct& record);

}  // namespace braxmore
