// getdamage on any line, held equal to a literal reading of its rule: a zeroed window of the
// three characters before the first " damage", a shift to its first digit, and atoi.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "analysis/rules/damage.hpp"

namespace {
int reference_damage(const char* string) {
    const char* ptr = std::strstr(string, " damage");
    if (ptr == nullptr) return 0;
    char number_text[255];
    std::memset(number_text, 0, sizeof number_text);
    std::size_t before = static_cast<std::size_t>(ptr - string);
    std::size_t take = before < 3 ? before : 3;
    std::memcpy(number_text, ptr - take, take);
    for (int count = 0; count < 3; ++count) {
        if (number_text[count] >= '0' && number_text[count] <= '9') {
            std::memmove(number_text, number_text + count, std::strlen(number_text + count) + 1);
            break;
        }
    }
    return static_cast<std::int16_t>(std::atoi(number_text));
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
