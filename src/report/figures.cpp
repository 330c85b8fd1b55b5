#include "report/figures.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace braxmore {
namespace {

// An unsigned 128-bit integer: exact products and quotients of 64-bit significands. Every
// compiler and target the tool is built with (g++ and clang on x86-64 and aarch64, MinGW-w64)
// has it.
__extension__ using wide = unsigned __int128;

// The place of the highest set bit, or -1 for zero.
int top_bit(wide value) {
    const auto high = static_cast<std::uint64_t>(value >> 64);
    const auto low = static_cast<std::uint64_t>(value);
    return high != 0 ? 127 - std::countl_zero(high) : 63 - std::countl_zero(low);
}

// Whether any bit below place `below` (1 to 127) is set.
bool any_below(wide value, int below) { return (value & ((wide{1} << below) - 1)) != 0; }

bool bit_of(wide value, int bit) { return ((value >> bit) & 1U) != 0; }

// A value rounded to a 64-bit significand: significand * 2^exponent, the significand's top bit
// set (or the value zero).
struct extended {
    std::uint64_t significand = 0;
    int exponent = 0;
};

// Rounds (exact + a part below it that is non-zero when `inexact`) * 2^exponent to 64 bits,
// nearest with ties to even. When `inexact`, `exact` must have more than 64 bits, so that the
// bit deciding the rounding is among them.
extended round_to_64(wide exact, int exponent, bool inexact) {
    const int top = top_bit(exact);
    if (top < 0) return {};
    if (top <= 63) {  // fits as it is: normalized by a shift to the left, exactly
        return {static_cast<std::uint64_t>(exact) << (63 - top), exponent - (63 - top)};
    }
    const int drop = top - 63;
    auto kept = static_cast<std::uint64_t>(exact >> drop);
    const bool half = bit_of(exact, drop - 1);
    const bool beyond = any_below(exact, drop - 1) || inexact;
    if (half && (beyond || (kept & 1U) != 0)) {
        if (++kept == 0) return {std::uint64_t{1} << 63, exponent + drop + 1};  // rounded up to the next power of two
    }
    return {kept, exponent + drop};
}

extended from_whole(std::uint64_t value) { return round_to_64(value, 0, false); }

extended sum_of(std::uint64_t a, std::uint64_t b) { return round_to_64(wide{a} + b, 0, false); }

extended product_of(const extended& a, const extended& b) {
    return round_to_64(wide{a.significand} * b.significand, a.exponent + b.exponent, false);
}

// a / b for a non-zero b.
extended quotient_of(const extended& a, const extended& b) {
    if (a.significand == 0) return {};
    const wide numerator = wide{a.significand} << 64;
    wide quotient = numerator / b.significand;  // 64 or 65 bits: both significands have their top bit set
    auto remainder = static_cast<std::uint64_t>(numerator % b.significand);
    int exponent = a.exponent - b.exponent - 64;
    if ((quotient >> 64) == 0) {                                   // 64 bits: one more is needed to round by
        const bool next = remainder >= b.significand - remainder;  // twice the remainder reaches the divisor
        remainder = next ? remainder - (b.significand - remainder) : remainder + remainder;
        quotient = (quotient << 1) | (next ? 1U : 0U);
        --exponent;
    }
    return round_to_64(quotient, exponent, remainder != 0);
}

// The value rounded once more, to a 32-bit float's 24-bit significand, nearest with ties to even.
float to_float(const extended& value) {
    if (value.significand == 0) return 0.0F;
    constexpr int drop = 64 - 24;
    std::uint64_t kept = value.significand >> drop;
    const bool half = ((value.significand >> (drop - 1)) & 1U) != 0;
    const bool beyond = (value.significand & ((std::uint64_t{1} << (drop - 1)) - 1)) != 0;
    int exponent = value.exponent + drop;
    if (half && (beyond || (kept & 1U) != 0)) {
        if (++kept == (std::uint64_t{1} << 24)) {
            kept >>= 1;
            ++exponent;
        }
    }
    // Exact: the significand fits a float, and every figure lies well inside its range.
    return std::ldexp(static_cast<float>(kept), exponent);
}

const extended hundred = from_whole(100);

}  // namespace

float average(damage_sum sum, tally count) {
    return to_float(quotient_of(round_to_64(sum, 0, false), from_whole(count)));
}

double exact_quotient(damage_sum numerator, tally denominator) {
    if (numerator == 0) return 0.0;
    // A quotient of 64 or 65 bits: the numerator scaled by 2^shift (bits shifted out kept as
    // `inexact`), then the remainder's being non-zero; then one rounding to 53 bits.
    const int shift = 63 + top_bit(denominator) - top_bit(numerator);
    wide scaled = numerator;
    bool inexact = false;
    if (shift >= 0) {
        scaled <<= shift;  // fits: its top bit lands at 63 + top_bit(denominator) <= 126
    } else {
        inexact = any_below(numerator, -shift);
        scaled >>= -shift;
    }
    const wide quotient = scaled / denominator;
    inexact = inexact || scaled % denominator != 0;
    const int drop = top_bit(quotient) - 52;
    auto kept = static_cast<std::uint64_t>(quotient >> drop);
    const bool half = bit_of(quotient, drop - 1);
    const bool beyond = any_below(quotient, drop - 1) || inexact;
    if (half && (beyond || (kept & 1U) != 0)) ++kept;  // 2^53 at most: still exact in a double
    return std::ldexp(static_cast<double>(kept), drop - shift);
}

damage_sum rounded_quotient(damage_sum numerator, tally denominator) {
    const damage_sum quotient = numerator / denominator;
    const damage_sum remainder = numerator % denominator;
    const damage_sum rest = denominator - remainder;  // remainder against the other half
    if (remainder > rest || (remainder == rest && (quotient & 1U) != 0)) return quotient + 1;
    return quotient;
}

float percentage(tally part, tally swings) {
    return to_float(product_of(quotient_of(from_whole(part), from_whole(swings)), hundred));
}

float accuracy(tally hits, tally crits, tally swings) {
    return to_float(product_of(quotient_of(sum_of(hits, crits), from_whole(swings)), hundred));
}

rate_interval wilson_interval(tally part, tally trials) {
    const exact_interval interval = wilson_interval_exact(part, trials);
    return {static_cast<float>(interval.low), static_cast<float>(interval.high)};
}

exact_interval wilson_interval_exact(tally part, tally trials) {
    // In double precision, without fused multiply-adds (see the build), so every processor gives
    // the same bits.
    constexpr double z = 1.96;
    const double n = static_cast<double>(trials);
    const double p = static_cast<double>(part) / n;
    const double z2 = z * z;
    const double denominator = 1.0 + z2 / n;
    const double centre = (p + z2 / (2.0 * n)) / denominator;
    const double half_width = z * std::sqrt(p * (1.0 - p) / n + z2 / (4.0 * n * n)) / denominator;
    exact_interval interval;
    interval.low = part == 0 ? 0.0 : std::max(0.0, centre - half_width) * 100.0;
    interval.high = part >= trials ? 100.0 : std::min(1.0, centre + half_width) * 100.0;
    return interval;
}

}  // namespace braxmore
