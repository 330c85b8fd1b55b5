/*
 * Turns two sides' event tallies into comparison rows, each holding both sides' figures, their
 * difference with an interval, a p-value and a verdict. compare_events decides which measures have
 * enough data on both sides and hands them to compare_rates or compare_damages, whose
 * preconditions it thereby meets. Both of these finish alike: verdict_of reads the p-value and the
 * sign of the difference. No state is kept between calls. Shown rates and means are divided from
 * whole numbers, while intervals and tests work in double, with rates as fractions from 0 to 1.
 */
#include "report/compare.hpp"

#include <algorithm>
#include <cmath>

#include "report/figures.hpp"
#include "report/math_functions.hpp"

namespace braxmore {
namespace {

// A side below this only sets the row's `few` flag; the p-value and the verdict are formed as
// usual. A side with exactly 30 is not few.
constexpr tally few_trials = 30;

double as_double(damage_sum value) { return static_cast<double>(value); }

// A rate's Wilson interval, as fractions.
exact_interval wilson_fraction(tally count, tally trials) {
    // The interval arrives in per cent, but Newcombe's formula in compare_rates subtracts
    // fractions.
    const exact_interval in_per_cent = wilson_interval_exact(count, trials);
    return {in_per_cent.low / 100.0, in_per_cent.high / 100.0};
}

// Whether any of the 2 x 2 table's expected cells is below 5: then Fisher's test, not the z test.
bool small_expected_cell(tally a_count, tally a_trials, tally b_count, tally b_trials) {
    // Summed in double, so adding two large trial counts cannot overflow the integer type. With 3
    // of 10 against 1 of 10 the total is 20 and the successes 4, so a cell expects 10 * 4 / 20 = 2
    // and Fisher's test is chosen.
    const double total = static_cast<double>(a_trials) + static_cast<double>(b_trials);
    const double successes = static_cast<double>(a_count) + static_cast<double>(b_count);
    const double failures = total - successes;
    for (const double row : {static_cast<double>(a_trials), static_cast<double>(b_trials)}) {
        if (row * successes / total < 5.0 || row * failures / total < 5.0) return true;
    }
    return false;
}

// Only the sign of `difference` counts, so fractions and damage serve alike. The negated test also
// sends a NaN p-value to no_clear_difference, as it does a p of exactly 0.05.
verdict verdict_of(double p_value, double difference) {
    if (!(p_value < 0.05)) return verdict::no_clear_difference;
    return difference > 0.0 ? verdict::a_higher : difference < 0.0 ? verdict::b_higher : verdict::no_clear_difference;
}

// The mean, standard deviation (n - 1) and the mean's 95 % t interval of a side's numbers. The
// variance's numerator n * sum(x^2) - sum(x)^2 is formed exactly in 128 bits where it fits.
side_figures damage_figures(const damage_tally& kind) {
    // Needs n of at least 2, as n - 1 is a divisor. The numbers 4, 6 and 8 have sum 18 and squares
    // 116: 3 * 116 - 18 * 18 = 24, divided by 3 * 2 gives variance 4 and deviation 2.
    side_figures side;
    const tally n = kind.with_damage;
    side.count = n;
    side.value = exact_quotient(kind.sum, n);
    damage_sum scaled_squares = 0;
    damage_sum sum_squared = 0;
    double variance = 0.0;
    const double pairs = static_cast<double>(n) * static_cast<double>(n - 1);
    // The builtins return true on overflow, so the exact path needs both products to fit. Its
    // subtraction cannot go below zero, because n times the sum of squares is never less than the
    // square of the sum.
    if (!__builtin_mul_overflow(kind.squares, static_cast<damage_sum>(n), &scaled_squares) &&
        !__builtin_mul_overflow(kind.sum, kind.sum, &sum_squared)) {
        variance = as_double(scaled_squares - sum_squared) / pairs;
    } else {
        const double mean = side.value;
        variance = (as_double(kind.squares) - static_cast<double>(n) * mean * mean) / static_cast<double>(n - 1);
        // Rounding in the subtraction above can leave a tiny negative value, whose square root
        // would be NaN.
        if (variance < 0.0) variance = 0.0;
    }
    side.deviation = std::sqrt(variance);
    const double half =
        math::student_975(static_cast<double>(n - 1)) * side.deviation / std::sqrt(static_cast<double>(n));
    side.low = side.value - half;
    side.high = side.value + half;
    return side;
}

}  // namespace

std::string_view measure_name(measure which) {
    switch (which) {
        case measure::accuracy: return "accuracy";
        case measure::crit_rate: return "crit_rate";
        case measure::backstab_rate: return "backstab_rate";
        case measure::hit_damage: return "hit_damage";
        case measure::crit_damage: return "crit_damage";
        case measure::backstab_damage: return "backstab_damage";
    }
    return "";
}

// Sums the weights of the tables no likelier than the observed one and divides by the sum of all.
// For 3 of 4 against 1 of 4, k runs from 0 to 4 with the mode at 2; the weights are about 0.028,
// 0.444, 1, 0.444 and 0.028, so p is 0.944 / 1.944, about 0.486.
double fisher_two_sided(tally a_count, tally a_trials, tally b_count, tally b_trials) {
    // The tables with the margins observed: k successes on side A, k from `lowest` to `highest`,
    // each as likely as C(nA, k) C(nB, K - k), weighed relative to the likeliest (so none
    // underflows that matters), with the ratio of neighbours: w(k + 1) / w(k) =
    // (nA - k)(K - k) / ((k + 1)(nB - K + k + 1)).
    const double n_a = static_cast<double>(a_trials);
    const double n_b = static_cast<double>(b_trials);
    const tally successes = a_count + b_count;
    const double k_all = static_cast<double>(successes);
    // B can hold at most b_trials successes, so the rest must lie on A: 8 successes with 5 trials
    // on B give at least 3 on A. The test keeps the subtraction from going below zero.
    const tally lowest = successes > b_trials ? successes - b_trials : 0;
    const tally highest = std::min(a_trials, successes);
    // Called only for k from `lowest` to just below `highest`, where both numerator and
    // denominator are positive, so dividing by the ratio on the way down is sound too.
    const auto ratio_up = [&](tally k) {
        const double kd = static_cast<double>(k);
        return ((n_a - kd) * (k_all - kd)) / ((kd + 1.0) * (n_b - k_all + kd + 1.0));
    };
    // The likeliest k: where the ratio falls to 1 or below.
    tally mode = lowest;
    while (mode < highest && ratio_up(mode) > 1.0) ++mode;
    const auto weight_of = [&](tally k) {
        double weight = 1.0;
        if (k >= mode) {
            for (tally at = mode; at < k; ++at) weight = weight * ratio_up(at);
        } else {
            for (tally at = k; at < mode; ++at) weight = weight / ratio_up(at);
        }
        return weight;
    };
    // The small slack lets tables exactly as likely as the observed one count even when rounding
    // puts their weight a little above it. Such ties are common when both sides have equally many
    // trials.
    const double observed = weight_of(a_count) * (1.0 + 1e-7);
    double total = 0.0;
    double as_unlikely = 0.0;
    double weight = 1.0;
    // The mode is counted in this loop. The exit comes after the sum and before the next ratio,
    // which would be zero at `highest`.
    for (tally k = mode;; ++k) {  // upwards from the mode
        total += weight;
        if (weight <= observed) as_unlikely += weight;
        if (k == highest) break;
        weight = weight * ratio_up(k);
    }
    weight = 1.0;
    // Stepping down before adding keeps the mode from being counted twice.
    for (tally k = mode; k > lowest;) {  // downwards
        --k;
        weight = weight / ratio_up(k);
        total += weight;
        if (weight <= observed) as_unlikely += weight;
    }
    return std::min(1.0, as_unlikely / total);
}

// For 620 of 1000 against 580 of 1000 the pooled rate is 0.6, the error about 0.0219 and z about
// 1.83, which gives p near 0.07: no clear difference.
double two_proportion_p(tally a_count, tally a_trials, tally b_count, tally b_trials) {
    const double n_a = static_cast<double>(a_trials);
    const double n_b = static_cast<double>(b_trials);
    const double pooled = (static_cast<double>(a_count) + static_cast<double>(b_count)) / (n_a + n_b);
    const double error = std::sqrt(pooled * (1.0 - pooled) * (1.0 / n_a + 1.0 / n_b));
    // A pooled rate of 0 or 1 makes the error zero, and z would divide by it.
    if (!(error > 0.0)) return 1.0;
    const double z = (static_cast<double>(a_count) / n_a - static_cast<double>(b_count) / n_b) / error;
    return math::normal_two_sided(z);
}

// The rates must differ, since their squared difference is the divisor. For 0.62 and 0.58 the root
// is about 1.94, so 3.77 / 0.0016 asks for roughly 2,350 swings on each side.
double swings_to_tell(double p1, double p2) {
    const double mean = (p1 + p2) / 2.0;
    const double root =
        math::z_975 * std::sqrt(2.0 * mean * (1.0 - mean)) + math::z_80 * std::sqrt(p1 * (1.0 - p1) + p2 * (1.0 - p2));
    const double difference = p1 - p2;
    return std::ceil(root * root / (difference * difference));
}

namespace {

// `count` of `trials` in per cent, correctly rounded.
double per_cent(tally count, tally trials) { return exact_quotient(static_cast<damage_sum>(count) * 100, trials); }

// A's rate less B's in percentage points, correctly rounded where the exact fraction fits 128 bits.
double points_between(tally a_count, tally a_trials, tally b_count, tally b_trials) {
    // Over the common denominator only one rounding happens: 620 of 1000 against 580 of 1000
    // becomes (62,000,000 - 58,000,000) / 1,000,000 = 4 points. A denominator too large for
    // `tally` falls back to subtracting two rounded rates.
    damage_sum denominator = 0;
    if (__builtin_mul_overflow(static_cast<damage_sum>(a_trials), static_cast<damage_sum>(b_trials), &denominator) ||
        denominator > ~tally{0}) {
        return per_cent(a_count, a_trials) - per_cent(b_count, b_trials);
    }
    const damage_sum left = static_cast<damage_sum>(a_count) * b_trials * 100;
    const damage_sum right = static_cast<damage_sum>(b_count) * a_trials * 100;
    const auto over = static_cast<tally>(denominator);
    // The smaller is taken from the larger and the sign put back outside, so the numerator is
    // never negative.
    return left >= right ? exact_quotient(left - right, over) : -exact_quotient(right - left, over);
}

}  // namespace

comparison_row compare_rates(measure what, tally a_count, tally a_trials, tally b_count, tally b_trials) {
    comparison_row row;
    row.what = what;
    const double p1 = static_cast<double>(a_count) / static_cast<double>(a_trials);
    const double p2 = static_cast<double>(b_count) / static_cast<double>(b_trials);
    const exact_interval a_interval = wilson_fraction(a_count, a_trials);
    const exact_interval b_interval = wilson_fraction(b_count, b_trials);
    row.a = {a_count, a_trials, per_cent(a_count, a_trials), a_interval.low * 100.0, a_interval.high * 100.0, 0.0};
    row.b = {b_count, b_trials, per_cent(b_count, b_trials), b_interval.low * 100.0, b_interval.high * 100.0, 0.0};
    const double difference = p1 - p2;
    // Newcombe's hybrid score interval, from the two Wilson intervals.
    const double below =
        std::sqrt((p1 - a_interval.low) * (p1 - a_interval.low) + (b_interval.high - p2) * (b_interval.high - p2));
    // The difference is greatest when A is at its upper limit and B at its lower, hence this
    // pairing; `below` takes the opposite limits.
    const double above =
        std::sqrt((a_interval.high - p1) * (a_interval.high - p1) + (p2 - b_interval.low) * (p2 - b_interval.low));
    row.difference = points_between(a_count, a_trials, b_count, b_trials);
    row.difference_low = (difference - below) * 100.0;
    row.difference_high = (difference + above) * 100.0;
    // Zero successes or zero failures give an expected cell of 0, so those cases go to Fisher's
    // test.
    row.p_value = small_expected_cell(a_count, a_trials, b_count, b_trials)
                      ? fisher_two_sided(a_count, a_trials, b_count, b_trials)
                      : two_proportion_p(a_count, a_trials, b_count, b_trials);
    // The verdict follows the p-value alone. The interval comes from another method, so near the
    // threshold the two need not agree on whether zero is excluded.
    row.outcome = verdict_of(row.p_value, difference);
    row.few = a_trials < few_trials || b_trials < few_trials;
    // Equal rates would make swings_to_tell divide by zero.
    row.has_swings_needed = p1 != p2;
    if (row.has_swings_needed) row.swings_needed = swings_to_tell(p1, p2);
    return row;
}

comparison_row compare_damages(measure what, const damage_tally& a, const damage_tally& b) {
    comparison_row row;
    row.what = what;
    row.a = damage_figures(a);
    row.b = damage_figures(b);
    const double n_a = static_cast<double>(a.with_damage);
    const double n_b = static_cast<double>(b.with_damage);
    // Each side's share is the squared standard error of its mean. If one share is zero, the
    // degrees of freedom below reduce to the other side's n - 1.
    const double share_a = row.a.deviation * row.a.deviation / n_a;
    const double share_b = row.b.deviation * row.b.deviation / n_b;
    const double error = std::sqrt(share_a + share_b);
    row.difference = row.a.value - row.b.value;
    if (error > 0.0) {
        // Welch's t test, its degrees of freedom by Welch and Satterthwaite.
        const double freedom = (share_a + share_b) * (share_a + share_b) /
                               (share_a * share_a / (n_a - 1.0) + share_b * share_b / (n_b - 1.0));
        const double half = math::student_975(freedom) * error;
        row.difference_low = row.difference - half;
        row.difference_high = row.difference + half;
        row.p_value = math::student_two_sided(row.difference / error, freedom);
    } else {  // every number the same on each side: the difference is what it is
        // Without spread there is no t value to form, so the interval shrinks to a point and p is
        // either 1 or 0.
        row.difference_low = row.difference_high = row.difference;
        row.p_value = row.difference == 0.0 ? 1.0 : 0.0;
    }
    row.outcome = verdict_of(row.p_value, row.difference);
    row.few = a.with_damage < few_trials || b.with_damage < few_trials;
    return row;
}

// Fills `rows` from the front without gaps and leaves entries past the returned count untouched,
// so callers must read only that many.
int compare_events(const event_tally& a, const event_tally& b, std::array<comparison_row, measure_count>& rows) {
    int count = 0;
    const tally a_swings = swings(a);
    const tally b_swings = swings(b);
    // Crits count as landed swings for accuracy and again by themselves for the crit rate; both
    // rates share the same trials.
    if (a_swings > 0 && b_swings > 0) {
        rows[static_cast<std::size_t>(count++)] = compare_rates(measure::accuracy, a.hits.count + a.crits.count,
                                                                a_swings, b.hits.count + b.crits.count, b_swings);
        rows[static_cast<std::size_t>(count++)] =
            compare_rates(measure::crit_rate, a.crits.count, a_swings, b.crits.count, b_swings);
    }
    const tally a_stabs = a.backstabs.count + a.missed_backstabs;
    const tally b_stabs = b.backstabs.count + b.missed_backstabs;
    if (a_stabs > 0 && b_stabs > 0) {
        rows[static_cast<std::size_t>(count++)] =
            compare_rates(measure::backstab_rate, a.backstabs.count, a_stabs, b.backstabs.count, b_stabs);
    }
    // kinds_a and kinds_b are matched by index, so their order must stay the same.
    const std::array<std::pair<measure, const damage_tally*>, 3> kinds_a = {
        std::pair{measure::hit_damage, &a.hits}, std::pair{measure::crit_damage, &a.crits},
        std::pair{measure::backstab_damage, &a.backstabs}};
    const std::array<const damage_tally*, 3> kinds_b = {&b.hits, &b.crits, &b.backstabs};
    for (std::size_t at = 0; at < kinds_a.size(); ++at) {
        const damage_tally& side_a = *kinds_a[at].second;
        const damage_tally& side_b = *kinds_b[at];
        if (side_a.with_damage >= 2 && side_b.with_damage >= 2) {
            rows[static_cast<std::size_t>(count++)] = compare_damages(kinds_a[at].first, side_a, side_b);
        }
    }
    return count;
}

}  // namespace braxmore
