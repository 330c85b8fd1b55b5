#include "analysis/damage.hpp"

#include "analysis/search.hpp"

namespace braxmore {

std::size_t find_damage_marker(std::string_view line) {
    constexpr std::size_t anchor = 5;  // the 'g', rarer in text than the blank or the 'd'
    static_assert(damage_marker[anchor] == 'g');
    return find_text_anchored(line, damage_marker, anchor);
}

std::int16_t damage_before(std::string_view string, std::size_t ptr) {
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

std::int16_t getdamage(std::string_view string) { return damage_before(string, find_damage_marker(string)); }

}  // namespace braxmore
