/*
 * Turns text and numbers into padded characters and hands them to output::say piece by piece,
 * without building a whole line in memory. A format string is walked from one '%' to the next: the
 * literal text before it goes out, the conversion is parsed, and the next value is written by its
 * own kind and padded to the parsed width.
 */
#include "report/format.hpp"

#include <charconv>
#include <cstring>

#include "sys/output.hpp"

namespace braxmore {
namespace {

struct conversion {
    bool left_aligned = false;
    int width = 0;
    // -1 means that no precision was given, which say_value turns into 6 for a real; a bare '.'
    // gives 0.
    int precision = -1;
    char type = 0;
};

// Parses the conversion after a '%' at `format[at]`; moves `at` past it.
conversion parse_conversion(std::string_view format, std::size_t& at) {
    // "%-24s" gives left_aligned, width 24, precision -1 and type 's'; "%8.2f" gives width 8,
    // precision 2 and type 'f'. A format that ends inside a conversion leaves type 0.
    conversion directive;
    if (at < format.size() && format[at] == '-') {
        directive.left_aligned = true;
        ++at;
    }
    while (at < format.size() && format[at] >= '0' && format[at] <= '9')
        directive.width = directive.width * 10 + (format[at++] - '0');
    if (at < format.size() && format[at] == '.') {
        directive.precision = 0;
        ++at;
        while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
            directive.precision = directive.precision * 10 + (format[at++] - '0');
        }
    }
    if (at < format.size()) directive.type = format[at++];
    return directive;
}

// The value's kind picks the conversion, not the letter in the format: a whole number under
// "%8.0f" is written as an integer and loses no digit to a float.
void say_value(const conversion& directive, const field& value) {
    char digits[64];
    std::size_t length = 0;
    switch (value.type) {
        case field::kind::text:
            say_padded(value.text, static_cast<std::size_t>(directive.width), directive.left_aligned);
            return;
        case field::kind::whole:
            length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value.whole).ptr - digits);
            break;
        case field::kind::real:
            // Width 0, because say_padded below does the padding and `digits` has room for the
            // number alone.
            length = format_fixed(digits, value.real, 0, directive.precision < 0 ? 6 : directive.precision);
            break;
    }
    say_padded(std::string_view(digits, length), static_cast<std::size_t>(directive.width), directive.left_aligned);
}

}  // namespace

void say_whole_number(std::uint64_t value) {
    // A 64-bit value has at most 20 digits.
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    output::say(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void say_shortest(double value) {
    char digits[32];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    output::say(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// The width counts bytes. Longer text is written whole, and padding longer than `spaces` goes out
// in several pieces.
void say_padded(std::string_view text, std::size_t width, bool left_aligned) {
    constexpr std::string_view spaces = "                                                                ";
    const auto say_spaces = [&] {
        for (std::size_t padding = width > text.size() ? width - text.size() : 0; padding > 0;) {
            const std::size_t taken = padding < spaces.size() ? padding : spaces.size();
            output::say(spaces.substr(0, taken));
            padding -= taken;
        }
    };
    if (!left_aligned) say_spaces();
    output::say(text);
    if (left_aligned) say_spaces();
}

// `out` must also hold `width` characters. A float has at most 39 digits before the point, so with
// sign and point 23 decimals still fit in `digits`.
std::size_t format_fixed(char* out, float value, int width, int precision) {
    char digits[64];
    // Widening to double is exact; to_chars then rounds the exact value, ties to even.
    auto result =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::fixed, precision);
    auto length = static_cast<std::size_t>(result.ptr - digits);
    std::size_t padding = static_cast<std::size_t>(width) > length ? static_cast<std::size_t>(width) - length : 0;
    std::memset(out, ' ', padding);
    std::memcpy(out + padding, digits, length);
    return padding + length;
}

// A conversion with no value left writes nothing, and "%%" uses up no value.
void print_format(std::string_view format, std::initializer_list<field> values) {
    const field* next = values.begin();
    std::size_t at = 0;
    while (at < format.size()) {
        std::size_t percent = format.find('%', at);
        output::say(format.substr(at, percent == std::string_view::npos ? std::string_view::npos : percent - at));
        if (percent == std::string_view::npos) return;
        at = percent + 1;
        conversion directive = parse_conversion(format, at);
        if (directive.type == '%') {
            output::say("%");
        } else if (next != values.end()) {
            say_value(directive, *next++);
        }
    }
}

}  // namespace braxmore
