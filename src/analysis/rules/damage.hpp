// Reading the damage number of a capture line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace braxmore {

/// The text after a damage number.
inline constexpr std::string_view damage_marker = " damage";

/// Where the first " damage" of the line starts, or npos.
std::size_t find_damage_marker(std::string_view line);

/// The number in the (at most) three characters before the marker at `ptr`; 0 for npos.
inline std::int16_t damage_before(std::string_view string, std::size_t ptr) {
    if (ptr == std::string_view::npos) return 0;
    // The three characters before the marker; fewer at the start of the line, where a missing
    // one counts as a non-digit in front.
    unsigned value[3] = {10, 10, 10};
    for (std::size_t back = 1; back <= 3 && back <= ptr; ++back) {
        value[3 - back] = static_cast<unsigned>(static_cast<unsigned char>(string[ptr - back])) - '0';
    }
    // Non-digits in front are passed over, then digits are read up to the first non-digit:
    // which characters are digits picks the weight of each (0 for those not read). No branch
    // on the characters, as the number of digits varies from line to line.
    static constexpr std::uint8_t weights[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0},  {0, 10, 1},
                                                   {1, 0, 0}, {1, 0, 0}, {10, 1, 0}, {100, 10, 1}};
    const unsigned digits = (unsigned{value[0] < 10} << 2) | (unsigned{value[1] < 10} << 1) | unsigned{value[2] < 10};
    const std::uint8_t* weight = weights[digits];
    return static_cast<std::int16_t>(weight[0] * value[0] + weight[1] * value[1] + weight[2] * value[2]);
}

/// Whether the number before the marker at `ptr` is longer than the three characters read: a
/// digit stands before them, or a comma with a digit before it ("1234", "1,234").
inline bool damage_has_more_digits(std::string_view string, std::size_t ptr) {
    if (ptr == std::string_view::npos || ptr < 4) return false;
    const auto is_digit = [](char byte) { return byte >= '0' && byte <= '9'; };
    const char before = string[ptr - 4];
    return is_digit(before) || (before == ',' && ptr >= 5 && is_digit(string[ptr - 5]));
}

/// The number in the (at most) three characters before the first " damage"; 0 without one.
std::int16_t getdamage(std::string_view string);

}  // namespace braxmore
