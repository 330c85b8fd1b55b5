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
#include <cstring>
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

/// Most bytes of a layout's fixed-width start that are checked a word at a time.
inline constexpr std::size_t fixed_start_size = 32;

/// An hour, minute or second of a layout's fixed-width start: where its two digits stand, its
/// highest value, and the seconds one of it adds to the time of day.
struct fixed_number {
    std::uint8_t offset = 0;
    std::uint8_t highest = 0;
    std::int32_t seconds = 0;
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
    bool twelve_hour = false;   // %I
    // The layout's start up to its first field of varying width (%d, %p, %f), at least 8 and at
    // most 32 bytes, is checked a word at a time: literal bytes as written, digits as digits.
    std::size_t fixed_length = 0;  // 0: the layout is read part by part
    int fixed_parts = 0;           // the parts in it
    int fixed_words = 0;
    std::array<std::uint64_t, fixed_start_size / 8> fixed_mask{};   // the bits of each word compared
    std::array<std::uint64_t, fixed_start_size / 8> fixed_value{};  // ... and what they must be
    std::array<std::uint64_t, fixed_start_size / 8> digit_lanes{};  // 0xff in each byte that is a digit
    std::array<fixed_number, fixed_start_size / 2> day_numbers{};   // its hours, minutes and seconds
    int day_number_count = 0;
    bool only_fixed = false;  // the fixed start is the whole layout, literals and %H, %M, %S (one at least)
    // Of such a layout: 0xff in each byte of the fixed start's words but the last field's two,
    // which alone change from one second to the next.
    std::array<std::uint64_t, fixed_start_size / 8> outside_last{};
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

/// What read_time_stamp does, for any layout: part by part after the fixed-width start.
std::size_t read_time_stamp_by_parts(const time_layout& layout, std::string_view line, time_stamp& stamp);

/// Where word `word` of a fixed start of `length` bytes (8 or more) begins: every eight bytes,
/// the last word overlapping the one before it.
constexpr std::size_t fixed_word_start(std::size_t length, std::size_t word) {
    return 8 * word < length - 8 ? 8 * word : length - 8;
}

/// The eight bytes of word `word` of the fixed start of `line`.
inline std::uint64_t fixed_word(const time_layout& layout, const char* line, std::size_t word) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, line + fixed_word_start(layout.fixed_length, word), 8);
    return bytes;
}

/// Whether `line`, of at least the layout's fixed start's length, begins with its literals and
/// digits; eight bytes are compared at a time.
inline bool fixed_start_matches(const time_layout& layout, const char* line) {
    constexpr std::uint64_t low_nibbles = 0x0f0f0f0f0f0f0f0f;
    constexpr std::uint64_t sixes = 0x0606060606060606;
    constexpr std::uint64_t carries = 0x1010101010101010;
    std::uint64_t wrong = 0;
    for (int word = 0; word < layout.fixed_words; ++word) {
        const auto at = static_cast<std::size_t>(word);
        const std::uint64_t bytes = fixed_word(layout, line, at);
        const std::uint64_t lanes = layout.digit_lanes[at];
        wrong |= (bytes & layout.fixed_mask[at]) ^ layout.fixed_value[at];
        wrong |= ((bytes & lanes & low_nibbles) + (lanes & sixes)) & (lanes & carries);  // a low nibble past 9
    }
    return wrong == 0;
}

/// Under a layout that is its fixed start alone: the value of the last field of the stamp at
/// `line` (its fixed start's length at least), or more than the field's highest where no number
/// of its range stands there.
inline unsigned last_field_value(const time_layout& layout, const char* line) {
    const fixed_number& last = layout.day_numbers[static_cast<std::size_t>(layout.day_number_count - 1)];
    const auto tens = static_cast<unsigned>(line[last.offset] - '0');
    const auto ones = static_cast<unsigned>(line[last.offset + 1U] - '0');
    return tens > 9 || ones > 9 ? ~0U : tens * 10 + ones;
}

/// The last stamp read under a layout that is its fixed start alone, held for the lines after
/// it: its fixed start's words and its last field's value.
struct held_stamp {
    std::array<std::uint64_t, fixed_start_size / 8> words{};
    unsigned last = 0;
};

/// The words of a layout's fixed start: `Words` where the caller knows it at compile time (a loop
/// it unrolls), else 0 and the layout's own.
template <int Words>
inline int fixed_words_of(const time_layout& layout) {
    return Words > 0 ? Words : layout.fixed_words;
}

/// Holds the stamp at `line` (a stamp of the layout: its fixed start matches).
template <int Words = 0>
inline void hold_stamp(const time_layout& layout, const char* line, held_stamp& held) {
    for (int word = 0; word < fixed_words_of<Words>(layout); ++word) {
        held.words[static_cast<std::size_t>(word)] = fixed_word(layout, line, static_cast<std::size_t>(word));
    }
    held.last = last_field_value(layout, line);
}

/// A line's stamp under a layout of a time of day alone, held against the last one read.
struct time_of_day_reading {
    bool same = false;         // the same bytes as the last stamp's: the same time
    std::int64_t of_day = -1;  // its time of day; -1: the line has no stamp
};

/// The bytes of the stamp `layout` reads at the start of `line`, and the stamp; 0 when the line
/// does not begin with one, `stamp` then left as it was. A layout of hours, minutes, seconds and
/// literals alone, as most clients write, is read here without a call.
inline std::size_t read_time_stamp(const time_layout& layout, std::string_view line, time_stamp& stamp) {
    if (!layout.only_fixed) return read_time_stamp_by_parts(layout, line, stamp);
    if (line.size() < layout.fixed_length || !fixed_start_matches(layout, line.data())) return 0;
    std::int64_t of_day = 0;
    bool out_of_range = false;  // looked at once, after all the fields
    for (int index = 0; index < layout.day_number_count; ++index) {
        const fixed_number& number = layout.day_numbers[static_cast<std::size_t>(index)];
        const auto value = static_cast<unsigned>((line[number.offset] - '0') * 10 + (line[number.offset + 1] - '0'));
        out_of_range |= value > number.highest;
        of_day += static_cast<std::int64_t>(value) * number.seconds;
    }
    if (out_of_range) return 0;
    stamp.seconds = of_day;
    stamp.micros = 0;
    stamp.fraction_digits = 0;
    return layout.fixed_length;
}

/// The stamp at the start of `line` under a layout of a time of day alone (only_fixed), held
/// against `kept`, the last stamp read (when `have_kept`; its time of day `kept_of_day`): a line
/// that begins as it does has its time, one that differs in the last field only is read there
/// alone, any other in full. A line with a stamp of its own becomes the one `kept` holds.
/// `Words` as for hold_stamp.
template <int Words = 0>
inline time_of_day_reading read_time_of_day(const time_layout& layout, std::string_view line, bool& have_kept,
                                            held_stamp& kept, std::int64_t kept_of_day) {
    const int word_count = fixed_words_of<Words>(layout);
    if (have_kept && line.size() >= layout.fixed_length) {
        std::array<std::uint64_t, fixed_start_size / 8> words;
        std::uint64_t anywhere = 0;
        std::uint64_t outside_last = 0;
        for (int word = 0; word < word_count; ++word) {
            const auto at = static_cast<std::size_t>(word);
            words[at] = fixed_word(layout, line.data(), at);
            const std::uint64_t differ = words[at] ^ kept.words[at];
            anywhere |= differ;
            outside_last |= differ & layout.outside_last[at];
        }
        if (anywhere == 0) return {true, kept_of_day};
        if (outside_last == 0) {  // the last field alone differs: the next second, say
            const fixed_number& last = layout.day_numbers[static_cast<std::size_t>(layout.day_number_count - 1)];
            const unsigned value = last_field_value(layout, line.data());
            if (value > last.highest) return {};
            const std::int64_t change = static_cast<std::int64_t>(value) - static_cast<std::int64_t>(kept.last);
            for (int word = 0; word < word_count; ++word) {
                kept.words[static_cast<std::size_t>(word)] = words[static_cast<std::size_t>(word)];
            }
            kept.last = value;
            return {false, kept_of_day + change * last.seconds};
        }
    }
    time_stamp stamp;
    if (read_time_stamp(layout, line, stamp) == 0) return {};
    hold_stamp<Words>(layout, line.data(), kept);
    have_kept = true;
    return {false, stamp.seconds};
}

/// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

/// The date of a day since 1970-01-01.
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day);

}  // namespace braxmore
