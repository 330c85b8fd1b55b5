// getdamage on any line, held equal to a literal reading of its rule: a zeroed window of the
// three characters before the first " damage", a shift to its first digit, and atoi.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "analysis/damage.hpp"

namespace {
int reference_damage(const char* string) {
    const char* ptr = std::strstr(string, " damage");
    if (ptr == nullptr) return 0;
    char garbage[255];
    std::memset(garbage, 0, sizeof garbage);
    std::size_t before = static_cast<std::size_t>(ptr - string);
    std::size_t take = before < 3 ? before : 3;
    std::memcpy(garbage, ptr - take, take);
    for (int count = 0; count < 3; ++count) {
        if (garbage[count] >= '0' && garbage[count] <= '9') {
            std::memmove(garbage, garbage + count, std::strlen(garbage + count) + 1);
            break;
        }
    }
    return static_cast<std::int16_t>(std::atoi(garbage));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    char line[255];
    std::size_t length = size < 254 ? size : 254;
    std::memcpy(line, data, length);
    line[length] = 0;
    std::string_view text(line, std::strlen(line));  // a line's text ends at a zero byte
    int damage = braxmore::getdamage(text);
    if (damage < 0 || damage > 999 || damage != reference_damage(line)) std::abort();
    return 0;
}
