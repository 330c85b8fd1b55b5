#include "report/figures.hpp"

#include <cmath>
#include <cstdint>

namespace braxmore {
namespace {

// An unsigned 128-bit integer in two halves; standard C++ has no wider integer than 64 bits.
struct wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

bool bit_of(const wide& value, int bit) {
    return bit >= 64 ? ((value.high >> (bit - 64)) & 1U) != 0 : ((value.low >> bit) & 1U) != 0;
}

// The place of the highest set bit, or -1 for zero.
int top_bit(const wide& value) {
    for (int bit = 127; bit >= 0; --bit) {
        if (bit_of(value, bit)) return bit;
    }
    return -1;
}

wide shift_right(const wide& value, int by) {
    if (by == 0) return value;
    if (by >= 64) return {0, value.high >> (by - 64)};
    return {value.high >> by, (value.low >> by) | (value.high << (64 - by))};
}

// Whether any bit below place `below` is set.
bool any_below(const wide& value, int below) {
    if (below <= 0) return false;
    if (below >= 64) return value.low != 0 || (below > 64 && (value.high << (128 - below)) != 0);
    return (value.low << (64 - below)) != 0;
}

wide multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a_low = a & 0xFFFFFFFFU, a_high = a >> 32;
    const std::uint64_t b_low = b & 0xFFFFFFFFU, b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_high = a_high * b_high;
    const std::uint64_t middle = (low_low >> 32) + (high_low & 0xFFFFFFFFU) + (low_high & 0xFFFFFFFFU);
    return {high_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32), (middle << 32) | (low_low & 0xFFFFFFFFU)};
}

// Quotient and remainder of `numerator` by a non-zero `divisor`, one bit at a time.
void divide(const wide& numerator, std::uint64_t divisor, wide& quotient, std::uint64_t& remainder) {
    quotient = {};
    remainder = 0;
    for (int bit = 127; bit >= 0; --bit) {
        const bool carry = (remainder >> 63) != 0;  // the remainder has 65 bits for a moment
        remainder = (remainder << 1) | (bit_of(numerator, bit) ? 1U : 0U);
        quotient = {(quotient.high << 1) | (quotient.low >> 63), quotient.low << 1};
        if (carry || remainder >= divisor) {
            remainder -= divisor;
            quotient.low |= 1U;
        }
    }
}

// A value rounded to a 64-bit significand: significand * 2^exponent, the significand's top bit
// set (or the value zero).
struct extended {
    std::uint64_t significand = 0;
    int exponent = 0;
};

// Rounds (exact + a part below it that is non-zero when `inexact`) * 2^exponent to 64 bits,
// nearest with ties to even. When `inexact`, `exact` must have more than 64 bits, so that the
// bit deciding the rounding is among them.
extended round_to_64(const wide& exact, int exponent, bool inexact) {
    const int top = top_bit(exact);
    if (top < 0) return {};
    if (top <= 63) {  // fits as it is: normalized by a shift to the left, exactly
        return {exact.low << (63 - top), exponent - (63 - top)};
    }
    const int drop = top - 63;
    std::uint64_t kept = shift_right(exact, drop).low;
    const bool half = bit_of(exact, drop - 1);
    const bool beyond = any_below(exact, drop - 1) || inexact;
    if (half && (beyond || (kept & 1U) != 0)) {
        if (++kept == 0) return {std::uint64_t{1} << 63, exponent + drop + 1};  // rounded up to the next power of two
    }
    return {kept, exponent + drop};
}

extended from_whole(std::uint64_t value) { return round_to_64({0, value}, 0, false); }

extended sum_of(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t low = a + b;
    return round_to_64({low < a ? 1U : 0U, low}, 0, false);
}

extended product_of(const extended& a, const extended& b) {
    return round_to_64(multiply(a.significand, b.significand), a.exponent + b.exponent, false);
}

// a / b for a non-zero b.
extended quotient_of(const extended& a, const extended& b) {
    if (a.significand == 0) return {};
    wide quotient;
    std::uint64_t remainder = 0;
    divide({a.significand, 0}, b.significand, quotient, remainder);  // (a << 64) / b: 64 or 65 bits
    int exponent = a.exponent - b.exponent - 64;
    if (quotient.high == 0) {  // 64 bits: one more is needed to round by
        const bool next = remainder >= b.significand - remainder;
        remainder = next ? remainder - (b.significand - remainder) : remainder + remainder;
        quotient = {quotient.low >> 63, (quotient.low << 1) | (next ? 1U : 0U)};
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

float average(tally sum, tally count) { return to_float(quotient_of(from_whole(sum), from_whole(count))); }

float percentage(tally part, tally swings) {
    return to_float(product_of(quotient_of(from_whole(part), from_whole(swings)), hundred));
}

float accuracy(tally hits, tally crits, tally swings) {
    return to_float(product_of(quotient_of(sum_of(hits, crits), from_whole(swings)), hundred));
}

}  // namespace braxmore
