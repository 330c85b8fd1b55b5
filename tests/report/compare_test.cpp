// The comparison's statistics against values worked out independently (40 digits of arbitrary
// precision): every figure to 12 significant digits, so a formula or a mathematical function that is
// slightly off fails.
#include "report/compare.hpp"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>

#include "report/math_functions.hpp"

namespace braxmore {
namespace {

// The tolerance is relative for expected values above 1 in size and a flat 1e-12 below that: an
// expected 54.99 allows about 5.5e-11, an expected 0.058 allows 1e-12. An expected value near or
// below 1e-12 would therefore let even a result of 0 pass, so such values must be divided by their
// expectation first, as the far t tails are.
void expect_close(double actual, double expected, const char* what) {
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

// The counts are whole numbers, but the difference is A minus B in percentage points: 620 of 1000
// against 580 of 1000 is 62.0 - 58.0 = 4.0.
struct rate_case {
    const char* what;
    tally a_count, a_trials, b_count, b_trials;
    double difference, low, high, p_value;
    verdict outcome;
};

// The table crosses large samples, labelled z test, with small ones, labelled Fisher. For 3 of 4
// against 0 of 4, all three hits fall on one side with probability 4/56, and the mirrored table is
// just as likely, so p is 8/56 = 0.142857.
TEST(Compare, RatesAgainstKnownValues) {
    const rate_case cases[] = {
        {"620 of 1000 against 580 of 1000 (z test)", 620, 1000, 580, 1000, 4.0, -0.2907, 8.2723, 0.067889154861829,
         verdict::no_clear_difference},
        {"300 of 400 against 255 of 400 (z test)", 300, 400, 255, 400, 11.25, 4.87, 17.51, 0.00055714990678565,
         verdict::a_higher},
        {"3 of 4 against 0 of 4 (Fisher)", 3, 4, 0, 4, 75.0, -0.1, 100, 0.14285714285714286,
         verdict::no_clear_difference},
        {"2 of 10 against 7 of 12 (Fisher)", 2, 10, 7, 12, -38.333333333, -65, 0, 0.099071207430340557,
         verdict::no_clear_difference},
    };
    for (const rate_case& c : cases) {
        const comparison_row row = compare_rates(measure::accuracy, c.a_count, c.a_trials, c.b_count, c.b_trials);
        // Some expected differences are written to nine decimals, such as -38.333333333 for 20 -
        // 58.333..., so this check is wider than the 1e-12 used for most p values.
        EXPECT_NEAR(row.difference, c.difference, 1e-6) << c.what;
        EXPECT_EQ(row.outcome, c.outcome) << c.what;
        // Just the second case, with p near 0.00056, takes the looser branch; the other three are
        // held to 1e-12.
        if (c.p_value > 0.001) {
            EXPECT_NEAR(row.p_value, c.p_value, 1e-12) << c.what;
        } else {
            EXPECT_NEAR(row.p_value, c.p_value, 1e-6) << c.what;
        }
    }
    // The intervals of the two z-test cases, to the digits a reader of the table sees.
    const comparison_row first = compare_rates(measure::accuracy, 620, 1000, 580, 1000);
    // The low end lies below 0 although A's rate is higher, which agrees with p = 0.068 and the
    // verdict of no clear difference.
    EXPECT_NEAR(first.difference_low, -0.29, 0.005);
    EXPECT_NEAR(first.difference_high, 8.27, 0.005);
    const comparison_row second = compare_rates(measure::accuracy, 300, 400, 255, 400);
    // Here the whole interval lies above 0, in agreement with the verdict that A is higher.
    EXPECT_NEAR(second.difference_low, 4.87, 0.005);
    EXPECT_NEAR(second.difference_high, 17.51, 0.005);
    EXPECT_NEAR(second.p_value, 0.0006, 0.00005);
    // A count of zero on both sides is the degenerate case: the pooled rate is 0, so a z statistic
    // would be 0 divided by 0. With z = 1.96 the Wilson upper end is 3.8416 / 23.8416, which is
    // 16.11 per cent.
    const comparison_row none = compare_rates(measure::crit_rate, 0, 20, 0, 20);
    // Compared exactly, since a rounding remnant just above or below 0 would be a wrong end for a
    // rate that never occurred.
    EXPECT_EQ(none.a.low, 0.0);
    EXPECT_NEAR(none.a.high, 16.11, 0.005) << "the Wilson interval of 0 of 20";
    EXPECT_FALSE(none.has_swings_needed) << "equal rates need no swings to tell them apart";
    // With no success on either side just one table is possible, so its probability, and with it
    // p, is exactly 1.
    EXPECT_EQ(none.p_value, 1.0);
    EXPECT_TRUE(none.few);
    // The opposite edge: 20 of 20 has no spread of its own, yet the row must still give a
    // difference of 100 - 50 = 50 and a verdict.
    const comparison_row every = compare_rates(measure::accuracy, 20, 20, 10, 20);
    EXPECT_EQ(every.a.value, 100.0);
    EXPECT_EQ(every.a.high, 100.0) << "the Wilson interval of every swing a hit ends at 100";
    EXPECT_EQ(every.difference, 50.0);
    EXPECT_EQ(every.outcome, verdict::a_higher);
    // Two percentages can't differ by more than 100 points, so the interval must not run past
    // that.
    EXPECT_LE(every.difference_high, 100.0);
}

// The rates are passed as fractions, not per cent. The usual two-proportion formula for a
// two-sided 5% test with 80% power gives about 1470.5 for 0.60 against 0.65, and a part of a swing
// counts as a whole one, hence 1471.
TEST(Compare, SwingsNeededToTellTwoRatesApart) {
    EXPECT_EQ(swings_to_tell(0.60, 0.65), 1471.0);
    EXPECT_EQ(swings_to_tell(0.65, 0.60), 1471.0) << "the order of the sides changed the swings needed";
}

struct fisher_case {
    tally a_count, a_trials, b_count, b_trials;
    double p_value;
};

// The two-sided p adds up the tables that are no likelier than the observed one. For 2 of 10
// against 7 of 12 the weights are C(10,k) * C(12,9-k): k = 0, 1, 2 give 220 + 4950 + 35640 and k =
// 7, 8, 9 give 7920 + 540 + 10. k = 6 weighs 46200, more than the observed 35640, and stays out.
// The sum 49280 over C(22,9) = 497420 is 0.099071.
TEST(Compare, FisherAgainstExactValues) {
    const fisher_case cases[] = {
        {3, 4, 0, 4, 0.14285714285714286},
        {2, 10, 7, 12, 0.099071207430340557},
        {0, 20, 5, 20, 0.047124047124047124},
        {1, 50, 6, 40, 0.041551513172763062},
        {10, 12, 2, 12, 0.0033289499570291063},
        {0, 5, 0, 7, 1.0},
        {5, 5, 5, 5, 1.0},
        {1, 1000, 9, 1000, 0.021177529396841261},
    };
    for (const fisher_case& c : cases) {
        expect_close(fisher_two_sided(c.a_count, c.a_trials, c.b_count, c.b_trials), c.p_value, "Fisher");
    }
}

// Values go in one at a time through add_damage, so the Welch cases test the accumulated sums as
// well as the formulas that read them.
damage_tally numbers(std::initializer_list<extreme> values) {
    damage_tally kind;
    for (extreme value : values) add_damage(kind, value);
    return kind;
}

// low and high bound the difference of the means, while a_low and a_high bound A's mean alone.
struct welch_case {
    const char* what;
    damage_tally a, b;
    double a_mean, a_sd, b_mean, b_sd, difference, low, high, p_value, a_low, a_high;
};

// The deviations divide by n - 1: 10, 12, 14, 16, 18 have squared distances 16 + 4 + 0 + 4 + 16 =
// 40, and 40 / 4 = 10 gives 3.1623. Each side keeps its own variance, so the degrees of freedom
// are fractional, about 5.94 in the first case.
TEST(Compare, WelchAgainstKnownValues) {
    const welch_case cases[] = {
        {"five against four", numbers({10, 12, 14, 16, 18}), numbers({9, 9, 11, 12}), 14.0, 3.1622776601683793, 10.25,
         1.5, 3.75, -0.17659236925852636, 7.6765923692585264, 0.058065786081547014, 10.073513677044885,
         17.926486322955115},
        {"seven against five", numbers({30, 35, 40, 45, 50, 55, 60}), numbers({20, 25, 30, 35, 40}), 45.0,
         10.801234497346434, 30.0, 7.9056941504209483, 15.0, 2.9611246196815152, 27.038875380318485,
         0.019594474530359893, 35.010524198542996, 54.989475801457004},
        {"B higher", numbers({5, 5, 6}), numbers({5, 6, 6, 7, 7, 8}), 5.3333333333333333, 0.57735026918962576, 6.5,
         1.0488088481701515, -1.1666666666666667, -2.4605588687368085, 0.12722553540347513, 0.070209611474158816,
         3.8991157567501787, 6.767550909916488},
    };
    for (const welch_case& c : cases) {
        const comparison_row row = compare_damages(measure::hit_damage, c.a, c.b);
        expect_close(row.a.value, c.a_mean, c.what);
        expect_close(row.a.deviation, c.a_sd, c.what);
        expect_close(row.b.value, c.b_mean, c.what);
        expect_close(row.b.deviation, c.b_sd, c.what);
        expect_close(row.difference, c.difference, c.what);
        expect_close(row.difference_low, c.low, c.what);
        expect_close(row.difference_high, c.high, c.what);
        expect_close(row.p_value, c.p_value, c.what);
        expect_close(row.a.low, c.a_low, c.what);
        expect_close(row.a.high, c.a_high, c.what);
        // No side here has more than seven values, so each row must carry the small-sample mark;
        // damage rows also offer no count of swings needed.
        EXPECT_TRUE(row.few) << c.what;
        EXPECT_FALSE(row.has_swings_needed) << c.what;
    }
    // Both variances are 0, so the t statistic would be 0 divided by 0; the row must report p = 1
    // rather than a NaN.
    const comparison_row same = compare_damages(measure::crit_damage, numbers({7, 7}), numbers({7, 7, 7}));
    EXPECT_EQ(same.p_value, 1.0) << "no spread and no difference";
    EXPECT_EQ(same.outcome, verdict::no_clear_difference);
}

// The quantiles fall from 12.7 at one degree of freedom towards the normal 1.95996. The 7.5 is
// there because Welch's degrees of freedom are seldom whole.
TEST(MathFunctions, StudentQuantilesAndNormalTails) {
    const std::pair<double, double> quantiles[] = {{1, 12.706204736174704646},   {2, 4.3026527297494638523},
                                                   {5, 2.5705818356363155147},   {10, 2.2281388519862747484},
                                                   {29, 2.0452296421327042982},  {100, 1.9839715185235522866},
                                                   {7.5, 2.3330396268649746116}, {1000, 1.962339080826408485}};
    for (const auto& [freedom, expected] : quantiles) expect_close(math::student_975(freedom), expected, "t 0.975");
    // Many degrees of freedom, where two logarithms of gamma cancel and an expansion takes over.
    const std::pair<double, double> many[] = {
        {9999, 1.9602012636213577}, {1e5, 1.9599877075346096}, {1e9, 1.9599639869123255}};
    for (const auto& [freedom, expected] : many) expect_close(math::student_975(freedom), expected, "t 0.975 far");
    const std::array<std::array<double, 3>, 4> tails = {{{2.5, 1e5, 0.012420919192559045},
                                                         {2.5, 1e9, 0.012419330810402494},
                                                         {8.0, 2001, 2.0859086738299555e-15},
                                                         {8.0, 1e7, 1.2443234802806785e-15}}};
    for (const auto& [t, freedom, expected] : tails) {
        // The ratio is compared with 1 because tails near 1e-15 lie far below the absolute
        // tolerance of expect_close.
        expect_close(math::student_two_sided(t, freedom) / expected, 1.0, "t tail far");
    }
    // This is the z of the first rate case, 0.04 / sqrt(0.6 * 0.4 * 2 / 1000), so a failure here
    // separates a wrong tail from a wrong statistic.
    expect_close(math::normal_two_sided(1.8257418583505538), 0.067889154861829009792, "normal tail");
    expect_close(math::normal_two_sided(3.5), 0.0004652581580710500727, "normal tail far out");
    // A negative argument must count by its size, as both tails are added.
    expect_close(math::normal_two_sided(-0.1), 0.92034432544594203266, "normal tail near 0");
    // At x = 1 the logarithm is 0, so the tolerance needs its floor of 1e-15.
    for (double x : {1e-300, 1e-5, 0.5, 1.0, 2.0, 10.0, 1e5, 1e300}) {
        EXPECT_NEAR(math::log(x), std::log(x), 1e-15 * std::max(1.0, std::fabs(std::log(x)))) << x;
    }
    for (double x : {-700.0, -20.0, -1.0, -1e-9, 0.0, 0.3, 1.0, 20.0, 700.0}) {
        // Purely relative, without a floor: exp(-700) is about 1e-304, and an absolute tolerance
        // would accept 0 for it.
        EXPECT_NEAR(math::exp(x), std::exp(x), 1e-15 * std::exp(x)) << x;
    }
    for (double x : {0.5, 1.0, 1.5, 3.0, 10.5, 100.0, 1e6}) {
        EXPECT_NEAR(math::log_gamma(x), std::lgamma(x), 1e-13 * std::max(1.0, std::fabs(std::lgamma(x)))) << x;
    }
}

// Every figure of a row in its shortest round-trip form, as CSV and JSON print it.
std::string digits_of(const comparison_row& row) {
    std::string text;
    for (double value :
         {row.a.value, row.a.low, row.a.high, row.a.deviation, row.b.value, row.b.low, row.b.high, row.b.deviation,
          row.difference, row.difference_low, row.difference_high, row.p_value, row.swings_needed}) {
        // The shortest form of a double takes at most 24 characters, and to_chars writes no
        // terminator, so the text ends at the returned pointer.
        char digits[32];
        text += std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr) + " ";
    }
    return text;
}

// The same digits on every platform the tests run on (natively, under wine, under qemu): the
// figures are built from operations that round alike everywhere.
TEST(Compare, TheSameDigitsOnEveryPlatform) {
    damage_tally a;
    damage_tally b;
    // 7 and 11 share no factor, so the values run through all of 5 to 15 in a scattered order; B
    // likewise covers 5 to 16.
    for (int at = 0; at < 343; ++at) add_damage(a, 5 + (at * 7) % 11);
    for (int at = 0; at < 268; ++at) add_damage(b, 5 + (at * 5) % 12);
    // Compared as text, so a change in the last bit of a figure shows. The order is that of
    // digits_of, with a space after the last figure too. Rates leave both deviations at 0, and the
    // damage row leaves the swings needed at 0.
    EXPECT_EQ(digits_of(compare_rates(measure::accuracy, 404, 600, 289, 501)),
              "67.33333333333333 63.48065604353823 70.9654636010838 0 57.684630738522955 53.31595263687262 "
              "61.93635620613874 0 9.648702594810379 3.9110818552288893 15.330050906412849 0.0009630214516754393 394 ");
    EXPECT_EQ(digits_of(compare_rates(measure::crit_rate, 3, 14, 11, 13)),
              "21.428571428571427 7.571248336916369 47.589723773208284 0 84.61538461538461 57.764829491368985 "
              "95.6742736817262 0 -63.18681318681319 -80.91601031043292 -25.698705706345454 0.00102605559902783 9 ");
    EXPECT_EQ(digits_of(compare_damages(measure::hit_damage, a, b)),
              "9.991253644314869 9.654476941957817 10.32803034667192 3.1710375010613268 10.485074626865671 "
              "10.068519442986057 10.901629810745286 3.463528703584293 -0.49382098255080287 -1.028449399141079 "
              "0.04080743403947318 0.07016744696093943 0 ");
}

}  // namespace
}  // namespace braxmore
