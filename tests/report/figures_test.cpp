// The integer figures against the x87 extended format, which rounds every step to a 64-bit
// significand: bit for bit, wherever this compiler's long double is that format.
#include "report/figures.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace braxmore {
namespace {

// A long double that is merely a double has 53 digits and a quadruple one 113; either would round
// at other places and be no reference.
constexpr bool has_x87_extended = std::numeric_limits<long double>::digits == 64;

// A 64-bit tally converts without loss, so two roundings remain: the quotient to 64 bits, then the
// cast to the 24 bits of a float. The integer code must reproduce both, not just the nearest
// float.
float extended_average(tally sum, tally count) {
    return static_cast<float>(static_cast<long double>(sum) / static_cast<long double>(count));
}

// Dividing before multiplying matters: the quotient is rounded, then its product by 100, then the
// cast. Multiplying first would round differently.
float extended_percentage(tally part, tally swings) {
    return static_cast<float>(static_cast<long double>(part) / static_cast<long double>(swings) * 100.0L);
}

// Adding as long double keeps the sum from wrapping at 2^64, but rounds it to 64 bits, a step the
// integer path must copy.
float extended_accuracy(tally hits, tally crits, tally swings) {
    long double landed = static_cast<long double>(hits) + static_cast<long double>(crits);
    return static_cast<float>(landed / static_cast<long double>(swings) * 100.0L);
}

// Comparing the bit patterns allows no tolerance at all and tells 0 from -0.
void expect_same_bits(float integer, float extended, const std::string& what) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(integer), std::bit_cast<std::uint32_t>(extended))
        << what << ": " << integer << " against " << extended;
}

// One triple feeds three functions: b is the divisor of the average and the percentage but the
// crits of the accuracy, whose divisor is c. A zero divisor skips just the checks that would
// divide by it, so b = 0 still tests the accuracy.
void compare(tally a, tally b, tally c, const std::string& what) {
    if (b != 0) {
        expect_same_bits(average(a, b), extended_average(a, b), "average " + what);
        expect_same_bits(percentage(a, b), extended_percentage(a, b), "percentage " + what);
    }
    if (c != 0) expect_same_bits(accuracy(a, b, c), extended_accuracy(a, b, c), "accuracy " + what);
}

// The powers sit at the edges of the significands: 2^24 for float, 2^53 for double, and 2^63 as
// the highest bit of a tally.
constexpr tally p24 = tally{1} << 24;
constexpr tally p53 = tally{1} << 53;
constexpr tally p63 = tally{1} << 63;
constexpr tally top = ~tally{0};

struct triple {
    const char* edge;
    tally a, b, c;
};

TEST(Figures, IntegerPathEqualsExtendedPrecision) {
    if constexpr (!has_x87_extended) {
        GTEST_SKIP() << "long double here has " << std::numeric_limits<long double>::digits
                     << " significand bits, not the x87 64: nothing to compare against";
    } else {
        // At 2^24 floats are 2 apart: 16777217 is a tie that goes to the even 16777216, while
        // 16777219 goes up to 16777220. At 2^64 the extended format is 2 apart, so top + 2 = 2^64
        // + 1 is a tie that goes down to 2^64.
        const triple edges[] = {
            {"exact quotients", 10, 2, 4},
            {"exact quotient of powers of two", p63, tally{1} << 62, p63},
            {"a quarter", 1, 4, 4},
            {"one in three", 1, 3, 3},
            {"two in three", 2, 3, 3},
            {"the table's halves", 25, 2, 8},
            {"a tie at the 24-bit step", p24 + 1, 1, 1},
            {"a tie at the 24-bit step, divided", 3 * (p24 + 1), 3, 7},
            {"the next value up", p24 + 3, 1, 3},
            {"counts near 2^24", p24 - 1, p24 + 1, p24},
            {"counts near 2^53", p53 + 1, p53 - 1, p53 + 3},
            {"a sum past 2^64 in the accuracy: a tie at the 64-bit step", top, 2, top},
            {"a sum past 2^64, rounded down", top, 1, 3},
            {"a sum past 2^64, rounded up", top, 4, 7},
            {"sums near 2^64", top, top - 1, top},
            {"sums near 2^64 by a small count", top - 2, 3, 1},
            {"the largest by one", top, 1, 1},
            {"the smallest part", 1, top, top},
            {"a percentage product with 71 bits: a tie at the 64-bit step", (tally{1} << 58) + 1, tally{1} << 20, 1},
            {"a percentage product with 71 bits", (tally{1} << 62) + 12345, tally{1} << 3, 9},
            {"zero parts", 0, 7, 7},
        };
        for (const triple& t : edges) compare(t.a, t.b, t.c, t.edge);

        // Many pairs of every size, so that the rare roundings (a 64-bit result that is a
        // tie at 24 bits, where rounding twice differs from rounding once) come up too.
        std::mt19937_64 random(20261224);
        // Shifting by 0 to 63 bits spreads the values over every bit length; plain draws would
        // nearly all lie close to 2^64. The fixed seed makes a failing round repeatable.
        auto any_size = [&] {
            tally value = random() >> (random() % 64);
            return value;
        };
        for (int round = 0; round < 300000; ++round) {
            tally a = any_size(), b = any_size(), c = any_size();
            compare(a, b, c, std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c));
            // One mismatch is enough to name the inputs; going on could print hundreds of
            // thousands more.
            if (HasFailure()) break;
        }
        // Power-of-two divisors make exact quotients whose product by 100 must round.
        for (int round = 0; round < 100000; ++round) {
            tally a = any_size(), b = tally{1} << (random() % 64);
            // b also serves as the swings, so the accuracy checked is that of a + b over b, which
            // covers results of 100 per cent and more.
            compare(a, b, b, std::to_string(a) + " by 2^k");
            if (HasFailure()) break;
        }
    }
}

}  // namespace
}  // namespace braxmore

namespace braxmore {
namespace {

// Known Wilson score intervals (z = 1.96), in per cent, to the second decimal; the ends exact.
TEST(Figures, WilsonIntervalMatchesKnownValuesAndStaysWithinTheEnds) {
    // For 1 of 4 the centre is (0.25 + 3.8416/8) / 1.9604 = 0.3725 and the half width 0.3269,
    // giving 4.56 to 69.94. The interval isn't symmetric about the 25 per cent observed.
    struct interval_case {
        tally part, trials;
        double low, high;
    };
    const interval_case cases[] = {
        {1, 4, 4.56, 69.94},   {0, 5, 0.0, 43.45},      {5, 5, 56.55, 100.0},
        {1, 1, 20.65, 100.0},  {0, 1, 0.0, 79.35},      {3, 13, 8.18, 50.26},
        {9, 13, 42.37, 87.32}, {50, 100, 40.38, 59.62}, {1, 1000000, 0.0, 0.0006},
    };
    for (const interval_case& c : cases) {
        const rate_interval interval = wilson_interval(c.part, c.trials);
        const std::string what = std::to_string(c.part) + " of " + std::to_string(c.trials);
        // Half a unit of the second decimal, the precision of the table.
        EXPECT_NEAR(interval.low, c.low, 0.005) << what;
        EXPECT_NEAR(interval.high, c.high, 0.005) << what;
        EXPECT_GE(interval.low, 0.0F) << what;
        EXPECT_LE(interval.high, 100.0F) << what;
        // The near comparison above would accept a tiny remnant, so the ends at no success and at
        // full success are checked exactly.
        if (c.part == 0) {
            EXPECT_EQ(interval.low, 0.0F) << what << ": exactly 0";
        }
        if (c.part == c.trials) {
            EXPECT_EQ(interval.high, 100.0F) << what << ": exactly 100";
        }
    }
}

// The exact quotients of pattern files: each row a quotient whose correct rounding a double
// rounding (to 64 bits, then to 53) or a float would get wrong, or an edge of the arithmetic.
TEST(ExactFigures, QuotientsAreCorrectlyRoundedDoubles) {
    struct quotient_case {
        const char* fault;
        damage_sum numerator;
        tally denominator;
        double expected;
    };
    // The one is widened before the shift; shifting a 64-bit value by 64 would be undefined.
    const damage_sum two_to_64 = damage_sum{1} << 64;
    // Doubles are 2 apart at 2^53. The tie 2^53 + 1 goes to 2^53, but ((2^53 + 1) * 4 + 1) / 4 is
    // a quarter above it and must go up to 2^53 + 2, so a remainder may not be lost before
    // rounding.
    const quotient_case cases[] = {
        {"a sum above 2^24 averaged as a float", 33554433 + 1, 2, 16777217.0},
        {"a whole quotient", 12, 4, 3.0},
        {"a third", 1, 3, 1.0 / 3.0},
        {"an exact half", 3, 2, 1.5},
        {"2^53 + 1 rounded up instead of to even", (damage_sum{1} << 53) + 1, 1, 9007199254740992.0},
        {"2^53 + 3 rounded down instead of to even", (damage_sum{1} << 53) + 3, 1, 9007199254740996.0},
        {"a numerator past 64 bits wrapped", two_to_64 * 3, 3, 18446744073709551616.0},
        {"a tie broken by a bit the scaling dropped", ((damage_sum{1} << 53) + 1) * 4 + 1, 4, 9007199254740994.0},
        {"the largest denominator", two_to_64 - 1, ~tally{0}, 1.0},
        {"zero", 0, 7, 0.0},
    };
    for (const quotient_case& c : cases) {
        EXPECT_EQ(exact_quotient(c.numerator, c.denominator), c.expected) << c.fault;
    }
    // A plain return, not a skip: the table above has already been checked on any platform, and
    // just the random part needs the extended format.
    if (!has_x87_extended) return;
    std::mt19937_64 random(7);
    for (int round = 0; round < 2000; ++round) {                   // against one long double division and one rounding
        const tally numerator = random() >> (11 + random() % 40);  // at most 53 bits: exact in a long double
        // Setting the lowest bit keeps the denominator from being zero.
        const tally denominator = (random() >> (random() % 60)) | 1;
        const long double quotient = static_cast<long double>(numerator) / static_cast<long double>(denominator);
        if (static_cast<long double>(static_cast<double>(quotient)) == quotient) continue;  // nothing to round
        EXPECT_EQ(exact_quotient(numerator, denominator), static_cast<double>(quotient))
            << numerator << " / " << denominator;
    }
}

// 2.5 goes down to 2 and 3.5 up to 4, while 5/3 and 4/3 go to the nearest whole number. 2^70 / 64
// = 2^64 shows that the result, too, needs more than 64 bits.
TEST(ExactFigures, RoundedQuotientsTakeHalvesToEven) {
    struct rounding_case {
        damage_sum numerator;
        tally denominator;
        damage_sum expected;
    };
    const rounding_case cases[] = {
        {3, 2, 2},
        {5, 2, 2},
        {7, 2, 4},
        {5, 3, 2},
        {4, 3, 1},
        {0, 9, 0},
        {damage_sum{1} << 70, 64, damage_sum{1} << 64},  // a sum past 64 bits
    };
    for (const rounding_case& c : cases) {
        // A plain truth check spares the test framework from printing a damage_sum. The message
        // shows just the low 64 bits of the numerator, so 2^70 would appear as 0.
        EXPECT_TRUE(rounded_quotient(c.numerator, c.denominator) == c.expected)
            << static_cast<std::uint64_t>(c.numerator) << " / " << c.denominator;
    }
}

}  // namespace
}  // namespace braxmore
