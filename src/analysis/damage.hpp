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
    // The window: the three characters before the marker, fewer at the start of the line.
    std::string_view garbage = string.substr(ptr < 3 ? 0 : ptr - 3, ptr < 3 ? ptr : 3);
    std::size_t count = 0;
    while (count < garbage.size() && !(garbage[count] >= '0' && garbage[count] <= '9')) ++count;
    std::int16_t damage = 0;
    for (; count < garbage.size() && garbage[count] >= '0' && garbage[count] <= '9'; ++count) {
        damage = static_cast<std::int16_t>(damage * 10 + (garbage[count] - '0'));
    }
    return damage;
}

/// The number in the (at most) three characters before the first " damage"; 0 without one.
std::int16_t getdamage(std::string_view string);

}  // namespace braxmore
