// Two sides of a comparison, measure by measure: whether two rates or two average damages really
// differ. Rates (accuracy, crit rate, backstab rate) with their Wilson intervals, the difference
// with Newcombe's hybrid score interval, the pooled two-proportion z test or, where an expected
// cell is below 5, Fisher's exact test, and the swings a side that would tell the difference seen;
// damages by their means, Student's t intervals and Welch's t test.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "analysis/tally/tally.hpp"

namespace braxmore {

/// What a row of the comparison measures, in the order rows come.
enum class measure : std::uint8_t { accuracy, crit_rate, backstab_rate, hit_damage, crit_damage, backstab_damage };

/// Measures a monster can have.
inline constexpr int measure_count = 6;

/// The name CSV and JSON give a measure.
std::string_view measure_name(measure which);

/// What the numbers support.
enum class verdict : std::uint8_t { a_higher, b_higher, no_clear_difference };

/// One side of a row: for a rate its count of trials, the rate in per cent and its 95 % Wilson
/// interval; for a damage the count of numbers, their mean, its 95 % t interval and their
/// standard deviation.
struct side_figures {
    tally count = 0;
    tally trials = 0;  // rates only
    double value = 0.0;
    double low = 0.0;
    double high = 0.0;
    double deviation = 0.0;  // damages only
};

/// One measure of one monster (or of the totals), both sides and what their difference says.
struct comparison_row {
    measure what = measure::accuracy;
    side_figures a;
    side_figures b;
    double difference = 0.0;  // A - B: percentage points, or damage
    double difference_low = 0.0;
    double difference_high = 0.0;
    double p_value = 1.0;
    verdict outcome = verdict::no_clear_difference;
    bool few = false;                // fewer than 30 trials (or numbers) on a side
    bool has_swings_needed = false;  // rates that differ
    double swings_needed = 0.0;      // on each side, to tell the difference seen at 5 % with 80 % power
};

/// Whether a measure is a rate (else a damage).
inline bool is_rate(measure which) { return which <= measure::backstab_rate; }

/// The rows of two sides' events, in measure order, where both sides have what the measure needs
/// (trials for a rate, two numbers or more for a damage); returns how many.
int compare_events(const event_tally& a, const event_tally& b, std::array<comparison_row, measure_count>& rows);

/// The comparison of `a_count` of `a_trials` against `b_count` of `b_trials` (both trials > 0).
comparison_row compare_rates(measure what, tally a_count, tally a_trials, tally b_count, tally b_trials);

/// The comparison of two sides' damage numbers (two or more on each side).
comparison_row compare_damages(measure what, const damage_tally& a, const damage_tally& b);

/// The two-sided p-value of Fisher's exact test of `a_count` of `a_trials` against `b_count`
/// of `b_trials`.
double fisher_two_sided(tally a_count, tally a_trials, tally b_count, tally b_trials);

/// The two-sided p-value of the pooled two-proportion z test (1 where the pooled rate is 0 or 1).
double two_proportion_p(tally a_count, tally a_trials, tally b_count, tally b_trials);

/// The swings a side needs to tell rates `p1` and `p2` (fractions) apart at 5 % (two-sided) with
/// 80 % power.
double swings_to_tell(double p1, double p2);

}  // namespace braxmore
