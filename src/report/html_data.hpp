// What the HTML report draws beyond the tallies, gathered from the events in file order as the
// one-thread scan hands its lines on: each monster's running accuracy, and its damage numbers.
//
// The running accuracy keeps at most settle_points points a monster: one every `stride` swings,
// the stride doubled (every other point kept) when they are full, so that points stand at a
// power-of-two stride; the last swing is kept apart. Damage numbers of hits and crits are kept
// exactly in a pool of value_pool_size (monster, value) slots, at most values_per_monster a
// monster; past that the monster's bins are formed from its values so far, and later values are
// counted into them (past the edges into the first or the last).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "analysis/scan/explain.hpp"
#include "analysis/tally/tally.hpp"

namespace braxmore {

/// Points of one monster's running accuracy.
inline constexpr int settle_points = 400;

/// Bins of one monster's histogram at most.
inline constexpr int histogram_bins = 40;

/// (monster, value) slots of the damage numbers kept exactly.
inline constexpr std::size_t value_pool_size = 65536;

/// Damage numbers of one monster kept exactly at most.
inline constexpr int values_per_monster = 1000;

// The structs below have no member initializers, so that the run's static storage holding them
// stays untouched until a report needs it: each is value-initialized (`{}`) where it comes into use.

/// One point of a running accuracy: the successes (hits and crits) after `swings` swings.
struct settle_point {
    tally swings;
    tally successes;
};

/// A histogram's bins: bin i holds the values from least + i * width to least + (i + 1) * width - 1,
/// hits and crits apart; `clamped` when values past the edges went into the first or last bin.
struct value_bins {
    extreme least;
    extreme width;
    int count;  // 0: no value
    bool clamped;
    extreme clamped_least;     // the least value that went into the first bin, when clamped
    extreme clamped_greatest;  // the greatest into the last
    std::array<std::array<tally, 2>, histogram_bins> counts;  // [bin][0 hits, 1 crits]
};

/// What is gathered of one monster.
struct monster_series {
    std::array<settle_point, settle_points> points;
    int point_count;
    tally stride;       // swings between two points
    settle_point last;  // after the last swing
    int value_count;
    bool binned;  // the values went into `bins`; later ones are counted there
    value_bins bins;
};

/// One kept damage number.
struct kept_value {
    std::int16_t monster;
    std::uint8_t crit;
    extreme value;
};

/// Everything gathered for one report (a run, or one capture of --by-file), in fixed storage.
struct html_data {
    std::array<monster_series, max_rows> monsters;  // written as rows come into use
    int monster_count;                              // rows written so far
    std::array<kept_value, value_pool_size> pool;
    std::size_t pool_used;
    // The last event, held until the next line shows whether a then rule turns it.
    bool pending;
    int pending_monster;
    int pending_kind;
    extreme pending_damage;
    bool pending_has_damage;
};

/// Empties `data` for a new report: the first call before any other.
void start_html_data(html_data& data);

/// Takes one line the scan handed on: an event it counted, or the turn of the event before.
void take_explained_line(html_data& data, const explained_line& line);

/// Takes the event still held at the end of the scan.
void finish_html_data(html_data& data);

/// The bins of monster `row`'s damage numbers (formed from its kept values unless already).
value_bins bins_of(const html_data& data, int row);

}  // namespace braxmore
