#include "analysis/rules/damage.hpp"

#include "analysis/rules/search.hpp"

namespace braxmore {

std::size_t find_damage_marker(std::string_view line) {
    constexpr std::size_t anchor = 5;  // the 'g', rarer in text than the blank or the 'd'
    static_assert(damage_marker[anchor] == 'g');
    return find_text_anchored(line, damage_marker, anchor);
}

std::int16_t getdamage(std::string_view string) { return damage_before(string, find_damage_marker(string)); }

}  // namespace braxmore
