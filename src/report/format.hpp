// A small printf-style writer for the report's fixed formats.
//
// It knows "%-Ns" (a name, left-aligned), "%W.0f" for a whole number and "%W.Pf" for a
// 32-bit float. Floats are converted from their exact value, rounded to nearest with
// ties to even (std::to_chars), independent of the C library and the locale.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace braxmore {

/// One value for a conversion of a row format.
struct field {
    enum class kind { text, whole, real } type;
    std::string_view text{};
    std::uint64_t whole = 0;
    float real = 0.0F;
};

/// A text value for "%s".
inline field text_field(std::string_view text) { return field{field::kind::text, text}; }

/// An exact whole number for "%W.0f".
inline field whole_field(std::uint64_t value) { return field{field::kind::whole, {}, value}; }

/// A 32-bit float for "%W.Pf".
inline field real_field(float value) { return field{field::kind::real, {}, 0, value}; }

/// Writes `format` to standard output with its conversions filled from `values` in order.
void print_format(std::string_view format, std::initializer_list<field> values);

/// Writes a whole number in its digits.
void say_whole_number(std::uint64_t value);

/// Writes a double in its shortest form that reads back as it.
void say_shortest(double value);

/// Writes `text` padded with spaces to `width`, left- or right-aligned ("%-Ns", "%Ns").
void say_padded(std::string_view text, std::size_t width, bool left_aligned);

/// Formats into `out` (at least 64 bytes) the value by "%W.Pf" rules; returns the length.
std::size_t format_fixed(char* out, float value, int width, int precision);

}  // namespace braxmore
