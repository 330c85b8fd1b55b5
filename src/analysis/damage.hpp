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

/// The number in the (at most) three characters before the marker at `marker`; 0 for npos.
std::int16_t damage_before(std::string_view line, std::size_t marker);

/// The number in the (at most) three characters before the first " damage"; 0 without one.
std::int16_t getdamage(std::string_view string);

}  // namespace braxmore
