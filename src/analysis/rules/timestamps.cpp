/*
 * Turns a written stamp layout into parts and word masks, then uses them to read the stamp at the
 * start of a line. read_time_layout must come first: it splits the text, refuses incomplete
 * combinations of fields and has prepare_fixed_start build the masks the header's inline checks
 * compare with. read_time_stamp_by_parts tests the fixed-width start by words, gathers values in a
 * stamp_fields and goes on part by part. The helpers share a position `at` and move it past what
 * they read; a failure ends the whole reading, so half-stored values go no further. The two date
 * functions convert between dates and day numbers.
 */
#include "analysis/rules/timestamps.hpp"

#include <algorithm>
#include <cstring>

namespace braxmore {
namespace {

// The order carries meaning: the index plus one is the month, so "mar" at index 2 gives 3. Names
// must stay lower case and three letters long, as read_name lowers only the line's bytes.
constexpr std::array<std::string_view, 12> month_names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::array<std::string_view, 7> weekday_names = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// Covers the ASCII letters only and does not depend on the locale; other bytes come back
// unchanged.
char lower(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; }

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// The field a "%x" names, or literal when it names none.
time_field field_named(char letter) {
    switch (letter) {
        case 'Y': return time_field::year;
        case 'm': return time_field::month;
        case 'b': return time_field::month_name;
        case 'd': return time_field::day;
        case 'a': return time_field::weekday;
        case 'H': return time_field::hour;
        case 'I': return time_field::hour_of_twelve;
        case 'p': return time_field::meridiem;
        case 'M': return time_field::minute;
        case 'S': return time_field::second;
        case 'f': return time_field::fraction;
        // Literal doubles as the answer "no such field", which works because no letter above maps
        // to it.
        default: return time_field::literal;
    }
}

// Adds literal `byte` to the layout, after the literal part before it if there is one.
bool add_literal(time_layout& layout, char byte) {
    if (layout.text_used == layout.text.size()) return false;
    layout.text[layout.text_used] = byte;
    // Only the last part can grow: its bytes are then the last ones in `text`, so offset and
    // length still describe one unbroken run. A field in between starts a new literal part.
    if (layout.part_count > 0 &&
        layout.parts[static_cast<std::size_t>(layout.part_count - 1)].field == time_field::literal) {
        ++layout.parts[static_cast<std::size_t>(layout.part_count - 1)].length;
    } else {
        if (layout.part_count == max_time_parts) return false;
        layout.parts[static_cast<std::size_t>(layout.part_count++)] =
            time_part{time_field::literal, static_cast<std::uint16_t>(layout.text_used), 1};
    }
    // Advanced last, because a new part takes its offset from the count before this byte.
    ++layout.text_used;
    return true;
}

// Reads `digits` digits exactly at `at`; false when they are not there.
bool read_digits(std::string_view line, std::size_t& at, std::size_t digits, unsigned& value) {
    // Callers keep `at` no greater than the line's size, so this subtraction cannot wrap. `at`
    // moves only once all the digits have been read.
    if (line.size() - at < digits) return false;
    value = 0;
    for (std::size_t index = 0; index < digits; ++index) {
        const char byte = line[at + index];
        if (!is_digit(byte)) return false;
        value = value * 10 + static_cast<unsigned>(byte - '0');
    }
    at += digits;
    return true;
}

// Reads one of `names` (three letters, any letter case) at `at`: its index, or -1.
template <std::size_t Count>
int read_name(std::string_view line, std::size_t& at, const std::array<std::string_view, Count>& names) {
    // This check covers all three bytes looked at below, so the comparisons need no bounds tests
    // of their own.
    if (line.size() - at < 3) return -1;
    for (std::size_t index = 0; index < Count; ++index) {
        const std::string_view name = names[index];
        if (lower(line[at]) == name[0] && lower(line[at + 1]) == name[1] && lower(line[at + 2]) == name[2]) {
            at += 3;
            return static_cast<int>(index);
        }
    }
    return -1;
}

bool leap_year(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, since it indexes the table; the field readers refuse other months
// before this is reached.
unsigned days_in_month(std::int64_t year, unsigned month) {
    constexpr std::array<unsigned, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

// What a stamp's fields read.
struct stamp_fields {
    unsigned year = 1970;
    unsigned month = 1;
    unsigned day = 1;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    bool afternoon = false;
    std::uint32_t micros = 0;
    std::uint8_t fraction_digits = 0;
};

// The bytes a field of fixed width takes; 0 for one of varying width (%d, %p, %f).
std::size_t fixed_width(time_field field) {
    switch (field) {
        case time_field::year: return 4;
        case time_field::month_name:
        case time_field::weekday: return 3;
        case time_field::month:
        case time_field::hour:
        case time_field::hour_of_twelve:
        case time_field::minute:
        case time_field::second: return 2;
        default: return 0;
    }
}

// True for the fields made of digits alone with a constant width. %d is not among them, as it may
// take one byte or two.
bool is_number(time_field field) {
    return field != time_field::month_name && field != time_field::weekday && fixed_width(field) != 0;
}

// Takes `value` as the number field `field` when it is in its range.
bool store_number(time_field field, unsigned value, stamp_fields& fields) {
    switch (field) {
        case time_field::year: fields.year = value; return true;
        case time_field::month: fields.month = value; return value >= 1 && value <= 12;
        case time_field::hour: fields.hour = value; return value <= 23;
        case time_field::hour_of_twelve: fields.hour = value; return value >= 1 && value <= 12;
        case time_field::minute: fields.minute = value; return value <= 59;
        case time_field::second: fields.second = value; return value <= 59;
        default: return false;
    }
}

// Reads one field at `at` into `fields`; false when the line does not hold it there.
bool read_field(time_field field, std::string_view line, std::size_t& at, stamp_fields& fields) {
    switch (field) {
        case time_field::literal: return false;
        case time_field::month_name: {
            const int month = read_name(line, at, month_names);
            fields.month = static_cast<unsigned>(month + 1);
            return month >= 0;
        }
        case time_field::day: {
            // With the layout "%b %d" and the line "Jan  5", the literal takes the first blank and
            // this takes the second.
            if (at < line.size() && line[at] == ' ') ++at;  // a leading blank
            if (at >= line.size() || !is_digit(line[at])) return false;
            fields.day = static_cast<unsigned>(line[at++] - '0');
            // At most two digits are taken: "07" gives 7 and "32" is read whole and refused, not
            // cut to 3. A third digit is left for the next part to match or fail on.
            if (at < line.size() && is_digit(line[at]))
                fields.day = fields.day * 10 + static_cast<unsigned>(line[at++] - '0');
            return fields.day >= 1 && fields.day <= 31;
        }
        case time_field::weekday: return read_name(line, at, weekday_names) >= 0;
        case time_field::meridiem: {
            if (at >= line.size()) return false;
            const char half = lower(line[at]);
            if (half != 'a' && half != 'p') return false;
            fields.afternoon = half == 'p';
            ++at;
            if (at < line.size() && lower(line[at]) == 'm') ++at;
            return true;
        }
        case time_field::fraction: {
            std::uint32_t value = 0;
            std::uint8_t digits = 0;
            // Stops after six digits, so the value stays below 1000000; a seventh is left for the
            // next part.
            while (digits < 6 && at < line.size() && is_digit(line[at])) {
                value = value * 10 + static_cast<std::uint32_t>(line[at++] - '0');
                ++digits;
            }
            if (digits == 0) return false;
            fields.fraction_digits = digits;
            // Scales to millionths by the digits missing: "25" is 25 with two digits, and four
            // more multiplications by ten make 250000.
            for (std::uint8_t scale = digits; scale < 6; ++scale) value *= 10;
            fields.micros = value;
            return true;
        }
        default: {
            unsigned value = 0;
            // The fields left are the numbers of fixed width, so the width gives the exact count
            // of digits.
            return read_digits(line, at, fixed_width(field), value) && store_number(field, value, fields);
        }
    }
}

// Builds the word-at-a-time check of the layout's fixed-width start: each byte of a literal
// compared whole, each digit's high nibble compared (its low one is checked apart), a name's
// letters left to the name's own reading.
void prepare_fixed_start(time_layout& layout) {
    std::array<unsigned char, fixed_start_size> mask{};
    std::array<unsigned char, fixed_start_size> value{};
    std::array<unsigned char, fixed_start_size> digits{};
    std::size_t length = 0;
    int parts = 0;
    bool only_numbers = true;  // literals and a time of day's fields alone
    for (; parts < layout.part_count; ++parts) {
        const time_part& part = layout.parts[static_cast<std::size_t>(parts)];
        const bool literal = part.field == time_field::literal;
        const std::size_t width = literal ? part.length : fixed_width(part.field);
        // Parts are taken whole or not at all: a literal that would pass 32 bytes is left entirely
        // to the part-by-part reading. For "time: [%a %b %d" the start is 7 + 3 + 1 + 3 + 1 = 15
        // bytes in five parts, ending before %d.
        if (width == 0 || length + width > fixed_start_size) break;
        for (std::size_t index = 0; index < width; ++index) {
            if (literal) {
                mask[length + index] = 0xff;
                value[length + index] = static_cast<unsigned char>(layout.text[part.offset + index]);
            } else if (is_number(part.field)) {
                // The digits 0 to 9 are the bytes 0x30 to 0x39, so the high nibble must be 3. That
                // alone would let 0x3a to 0x3f through; the `digits` lanes mark where the low
                // nibble is tested too.
                mask[length + index] = 0xf0;
                value[length + index] = 0x30;
                digits[length + index] = 0xff;
            }
        }
        const bool of_day =
            part.field == time_field::hour || part.field == time_field::minute || part.field == time_field::second;
        if (of_day) {
            // Cannot overrun: each entry stands for two bytes of the start, and 32 bytes hold at
            // most the array's 16.
            layout.day_numbers[static_cast<std::size_t>(layout.day_number_count++)] = fixed_number{
                static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(part.field == time_field::hour ? 23 : 59),
                part.field == time_field::hour     ? 3600
                : part.field == time_field::minute ? 60
                                                   : 1};
        }
        only_numbers = only_numbers && (literal || of_day);
        length += width;
    }
    // A word of eight bytes must fit inside the start, as fixed_word_start subtracts 8 from the
    // length. A shorter start keeps fixed_length at 0, and the numbers gathered so far are
    // dropped.
    if (length < 8) {
        layout.day_number_count = 0;
        return;
    }
    // Needs at least one number, because last_field_value and the code below index the entry
    // before day_number_count.
    layout.only_fixed = only_numbers && parts == layout.part_count && layout.day_number_count > 0;
    layout.fixed_length = length;
    layout.fixed_parts = parts;
    // Rounds up: 11 bytes make two words, beginning at 0 and 3, so bytes 3 to 7 are in both. The
    // masks are cut at the same places as the line's words and copied in the same byte order, so
    // they line up on any machine.
    layout.fixed_words = static_cast<int>((length + 7) / 8);
    for (int word = 0; word < layout.fixed_words; ++word) {
        const auto at = static_cast<std::size_t>(word);
        const std::size_t start = fixed_word_start(length, at);
        std::memcpy(&layout.fixed_mask[at], mask.data() + start, 8);
        std::memcpy(&layout.fixed_value[at], value.data() + start, 8);
        std::memcpy(&layout.digit_lanes[at], digits.data() + start, 8);
    }
    if (!layout.only_fixed) return;
    std::array<unsigned char, fixed_start_size> outside{};  // every byte but the last field's two
    const fixed_number& last = layout.day_numbers[static_cast<std::size_t>(layout.day_number_count - 1)];
    // For "[%H:%M:%S] " the last field stands at offset 7, so bytes 7 and 8 are 0 and the other
    // nine 0xff. Literals after the last field still count as outside it.
    for (std::size_t at = 0; at < length; ++at) outside[at] = at == last.offset || at == last.offset + 1U ? 0 : 0xff;
    for (int word = 0; word < layout.fixed_words; ++word) {
        const std::size_t start = fixed_word_start(length, static_cast<std::size_t>(word));
        std::memcpy(&layout.outside_last[static_cast<std::size_t>(word)], outside.data() + start, 8);
    }
}

// Reads the fields of the fixed start, whose digits and literals are checked already.
bool read_fixed_fields(const time_layout& layout, std::string_view line, stamp_fields& fields) {
    std::size_t at = 0;
    for (int index = 0; index < layout.fixed_parts; ++index) {
        const time_part& part = layout.parts[static_cast<std::size_t>(index)];
        if (part.field == time_field::literal) {
            at += part.length;
        } else if (is_number(part.field)) {
            unsigned value = 0;
            for (std::size_t digit = 0; digit < fixed_width(part.field); ++digit)
                value = value * 10 + static_cast<unsigned>(line[at + digit] - '0');
            at += fixed_width(part.field);
            if (!store_number(part.field, value, fields)) return false;
        } else if (!read_field(part.field, line, at, fields)) {
            return false;
        }
    }
    return true;
}

}  // namespace

layout_status read_time_layout(std::string_view text, time_layout& layout, std::string_view& field) {
    // Starts from an empty layout, so nothing of an earlier one remains. After any status but
    // `taken` the layout may be half filled and is not for reading stamps.
    layout = time_layout{};
    if (text.size() > layout.written.size()) return layout_status::too_long;
    text.copy(layout.written.data(), text.size());
    layout.written_length = text.size();
    bool year = false;
    bool month = false;
    bool day = false;
    bool twelve = false;
    bool half = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            if (!add_literal(layout, text[at])) return layout_status::too_long;
            continue;
        }
        // Looked at before the field lookup, which would report "%%" as unknown. The percent sign
        // joins the literal around it.
        if (at + 1 < text.size() && text[at + 1] == '%') {
            if (!add_literal(layout, '%')) return layout_status::too_long;
            ++at;
            continue;
        }
        const time_field named = at + 1 < text.size() ? field_named(text[at + 1]) : time_field::literal;
        if (named == time_field::literal) {
            // A view into `text`, valid only as long as the caller's bytes are. For a lone % at
            // the end it holds just that one character.
            field = text.substr(at, 2);
            return layout_status::unknown_field;
        }
        if (layout.part_count == max_time_parts) return layout_status::too_long;
        layout.parts[static_cast<std::size_t>(layout.part_count++)] = time_part{named, 0, 0};
        year = year || named == time_field::year;
        month = month || named == time_field::month || named == time_field::month_name;
        day = day || named == time_field::day;
        twelve = twelve || named == time_field::hour_of_twelve;
        half = half || named == time_field::meridiem;
        layout.has_fraction = layout.has_fraction || named == time_field::fraction;
        ++at;
    }
    // All three or none: a layout without any of them gives times of day.
    if ((year || month || day) && !(year && month && day)) return layout_status::partial_date;
    if (twelve && !half) return layout_status::hour_without_half;
    if (half && !twelve) return layout_status::half_without_hour;
    layout.has_date = year && month && day;
    layout.twelve_hour = twelve;
    // Comes last, since it needs the finished list of parts.
    prepare_fixed_start(layout);
    return layout_status::taken;
}

std::size_t read_time_stamp_by_parts(const time_layout& layout, std::string_view line, time_stamp& stamp) {
    stamp_fields fields;
    std::size_t at = 0;
    int first = 0;
    if (layout.fixed_length != 0) {  // most lines are refused here, by a word or two
        if (line.size() < layout.fixed_length || !fixed_start_matches(layout, line.data()) ||
            !read_fixed_fields(layout, line, fields)) {
            return 0;
        }
        at = layout.fixed_length;
        first = layout.fixed_parts;
    }
    for (int index = first; index < layout.part_count; ++index) {
        const time_part& part = layout.parts[static_cast<std::size_t>(index)];
        if (part.field == time_field::literal) {  // compared a byte at a time: most are one or two
            // `at` never passes the end of the line, so the subtraction cannot wrap.
            if (line.size() - at < part.length) return 0;
            for (std::size_t index = 0; index < part.length; ++index) {
                if (line[at + index] != layout.text[part.offset + index]) return 0;
            }
            at += part.length;
            continue;
        }
        if (!read_field(part.field, line, at, fields)) return 0;
    }
    // Checked only now because the parts may come in any order, and the month's length needs both
    // month and year: 29 February passes in 2024 and fails in 2023.
    if (layout.has_date && fields.day > days_in_month(fields.year, fields.month)) return 0;
    unsigned hour = fields.hour;
    if (layout.twelve_hour) hour = (hour % 12) + (fields.afternoon ? 12 : 0);  // 12 a is midnight, 12 p noon
    const std::int64_t of_day = static_cast<std::int64_t>(hour) * 3600 + fields.minute * 60 + fields.second;
    // `stamp` is written only from here on, after the last refusal, so a line without a stamp
    // leaves it untouched.
    stamp.seconds = layout.has_date ? days_from_civil(fields.year, fields.month, fields.day) * 86400 + of_day : of_day;
    stamp.micros = fields.micros;
    stamp.fraction_digits = fields.fraction_digits;
    return at;
}

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    // Counts years from March, so January and February belong to the year before and a leap day
    // falls at the year's end, where it shifts no later month.
    year -= month <= 2 ? 1 : 0;
    // Rounds down for negative years as well, where plain division would round toward zero: -1
    // gives era -1, and of_era is then 399, within 0 to 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto of_era = static_cast<unsigned>(year - era * 400);
    // The fraction gives the days before a month counted from March: 0 for March, 155 / 5 = 31 for
    // April, 308 / 5 = 61 for May.
    const unsigned of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned days_of_era = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
    // An era is 400 years, or 146097 days. For 1970-01-01 the year becomes 1969, era 4, of_era 369
    // and of_year 306, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(days_of_era) - 719468;
}

// The inverse of days_from_civil, working back through the same eras and years from March. Day 0
// gives era 4 and 135080 days into it, year 369 of the era, day 306 of that year, and so
// 1970-01-01.
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto of_era = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the year of the era, 0
    // to 399, even on a leap day.
    const unsigned year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
    const unsigned of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const unsigned shifted = (5 * of_year + 2) / 153;
    day = of_year - (153 * shifted + 2) / 5 + 1;
    month = shifted < 10 ? shifted + 3 : shifted - 9;
    // Moves January and February back to the calendar year they belong to, undoing the shift made
    // in days_from_civil.
    year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace braxmore
