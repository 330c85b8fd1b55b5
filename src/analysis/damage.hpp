// Reading the damage number of a capture line.
#pragma once

#include <cstdint>
#include <string_view>

namespace braxmore {

/// The number in the (at most) three characters before the first " damage"; 0 without one.
std::int16_t getdamage(std::string_view string);

}  // namespace braxmore
