// The report's averages and rates, worked out in integers to the very bits of a computation
// that rounds every step to a 64-bit significand (nearest, ties to even) and then the result
// to a 32-bit float: the same figures on every processor and compiler. The rates' confidence
// bounds, shown only in the exports, are worked out in double precision.
#pragma once

#include "analysis/tally/tally.hpp"

namespace braxmore {

/// Average of `count` values summing to `sum`, as a 32-bit float (count > 0).
float average(damage_sum sum, tally count);

/// `numerator` / `denominator` correctly rounded to a double, nearest with ties to even
/// (denominator > 0).
double exact_quotient(damage_sum numerator, tally denominator);

/// `numerator` / `denominator` rounded to a whole number, halves to the even one (denominator > 0).
damage_sum rounded_quotient(damage_sum numerator, tally denominator);

/// Per cent of `part` in `swings`, as a 32-bit float (swings > 0).
float percentage(tally part, tally swings);

/// Accuracy rate: hits and crits per cent of swings, the sum formed first (swings > 0).
float accuracy(tally hits, tally crits, tally swings);

/// A 95 % confidence interval of a rate, in per cent.
struct rate_interval {
    float low = 0.0F;
    float high = 0.0F;
};

/// The Wilson score interval (z = 1.96) of `part` successes in `trials` (trials > 0), in per cent:
/// never past 0 or 100, and exactly 0 or 100 at the ends (no success, or every one).
rate_interval wilson_interval(tally part, tally trials);

/// The same interval in double precision.
struct exact_interval {
    double low = 0.0;
    double high = 0.0;
};
exact_interval wilson_interval_exact(tally part, tally trials);

}  // namespace braxmore
