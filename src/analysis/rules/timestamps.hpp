// Time stamps: how a capture line's stamp looks ("time: [%a %b %d %H:%M:%S %Y] "), and reading
// one at the very start of a line.
//
// A layout is literal text and fields: %Y (4 digits), %m (01-12), %b (Jan ... Dec), %d (1 or 2
// digits, a leading blank or zero allowed), %a (Mon ... Sun, read and passed over), %H (00-23),
// %I (01-12) with %p (a, p, am, pm, any letter case), %M and %S (2 digits each), %f (a fraction
// of a second, 1 to 6 digits) and %%. A layout has a date when it has a year, a month and a
// day; a stamp whose fields are out of range (25:61:00, the 31st of a month of 30 days) is none.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace braxmore {

/// What a part of a time layout stands for.
enum class time_field : std::uint8_t {
    literal,
    year,
    month,
    month_name,
    day,
    weekday,
    hour,
    hour_of_twelve,
    meridiem,
    minute,
    second,
    fraction,
};

/// Most parts a time layout can have.
inline constexpr int max_time_parts = 64;

/// Bytes of literal text a time layout can hold.
inline constexpr std::size_t time_text_size = 256;

/// One part of a layout; a literal's bytes are in the layout's text.
struct time_part {
    time_field field = time_field::literal;
    std::uint16_t offset = 0;
    std::uint16_t length = 0;
};

/// A time layout, read from a pattern file's "time:" line.
struct time_layout {
    std::array<time_part, max_time_parts> parts{};
    int part_count = 0;
    std::array<char, time_text_size> text{};
    std::size_t text_used = 0;
    std::array<char, time_text_size> written{};  // the layout as the file writes it
    std::size_t written_length = 0;
    bool has_date = false;      // a year, a month and a day: stamps are moments, not times of day
    bool has_fraction = false;  // %f
};

/// Why a layout could not be taken.
enum class layout_status {
    taken,
    unknown_field,      // a % followed by none of the fields; `field` holds it
    partial_date,       // a day or a month or a year, but not all three
    hour_without_half,  // %I without %p
    half_without_hour,  // %p without %I
    too_long,
};

/// The layout as the file writes it.
inline std::string_view written_layout(const time_layout& layout) {
    return {layout.written.data(), layout.written_length};
}

/// Reads `text` into `layout`; `field` receives an unknown "%x".
layout_status read_time_layout(std::string_view text, time_layout& layout, std::string_view& field);

/// A stamp as read: seconds since 1970-01-01 (with a date) or since the day's start (without),
/// and the fraction as written.
struct time_stamp {
    std::int64_t seconds = 0;
    std::uint32_t micros = 0;          // the fraction in millionths
    std::uint8_t fraction_digits = 0;  // as written: 1 to 6, 0 without %f
};

/// The bytes of the stamp `layout` reads at the start of `line`, and the stamp; 0 when the line
/// does not begin with one.
std::size_t read_time_stamp(const time_layout& layout, std::string_view line, time_stamp& stamp);

/// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

/// The date of a day since 1970-01-01.
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day);

}  // namespace braxmore
