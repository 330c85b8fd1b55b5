#include "analysis/damage.hpp"

#include "analysis/search.hpp"

namespace braxmore {

std::int16_t getdamage(std::string_view string) {
    constexpr std::string_view marker = " damage";
    constexpr std::size_t anchor = 5;  // the 'g', rarer in text than the blank or the 'd'
    static_assert(marker[anchor] == 'g');
    std::size_t ptr = find_text_anchored(string, marker, anchor);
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

}  // namespace braxmore
