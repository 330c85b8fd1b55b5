// Time layouts and the stamps they read at the start of a line.
#include "analysis/rules/timestamps.hpp"

#include <gtest/gtest.h>

#include <string>

namespace braxmore {
namespace {

// Reads stamps through a layout parsed from its text and compares them with fields worked out by
// hand. Each row passes through read_time_layout and then read_time_stamp, whose return value, the
// bytes the stamp takes, decides whether the fields are compared at all. Separate tests hold the
// names of layout faults and the conversion between day numbers and calendar dates.
struct stamp_case {
    const char* fault;  // what a wrong reading would show
    const char* layout;
    std::string line;
    // The layout's literals count too, also those after the last field: "[Sun Feb 13 21:34:29
    // 2022] " is 26 bytes up to the bracket and 27 with the blank.
    std::size_t length;    // bytes of the stamp; 0: none
    std::int64_t seconds;  // since 1970, or since the day's start without a date
    std::uint32_t micros;
    // Kept apart from micros, which cannot tell how a fraction was written: ".125" gives 125000
    // and 3, ".000001" gives 1 and 6.
    int fraction_digits;
};

class StampReading : public testing::TestWithParam<stamp_case> {};

TEST_P(StampReading, ReadsTheFieldsOfTheLayout) {
    const stamp_case& c = GetParam();
    time_layout layout;
    std::string_view field;
    // An assertion, since a layout that was not taken leaves nothing meaningful to read the line
    // with.
    ASSERT_EQ(read_time_layout(c.layout, layout, field), layout_status::taken) << c.fault;
    time_stamp stamp;
    EXPECT_EQ(read_time_stamp(layout, c.line, stamp), c.length) << c.fault;
    // Without a stamp the fields are not looked at, so the zeros in the refused rows claim nothing
    // about what stamp holds then.
    if (c.length == 0) return;
    EXPECT_EQ(stamp.seconds, c.seconds) << c.fault;
    EXPECT_EQ(stamp.micros, c.micros) << c.fault;
    EXPECT_EQ(stamp.fraction_digits, c.fraction_digits) << c.fault;
}

// 2022 begins 18993 days after 1970 began (52 years of 365 days and 13 leap days); 31 days of
// January and 12 of February make 19036.
constexpr std::int64_t feb_13_2022 = 19036 * std::int64_t{86400};

// On the 12-hour clock, 12 a is hour 0, so 12:10:34a is 10 * 60 + 34 = 634 seconds, while 12 p
// stays 12 and 01 P becomes 13. The half may be one letter or two, which is why "12:10:34a | "
// takes 12 bytes and "12:10:34pm | " takes 13.
INSTANTIATE_TEST_SUITE_P(
    Layouts, StampReading,
    testing::Values(
        stamp_case{"a MMO's stamp misread", "[%a %b %d %H:%M:%S %Y] ", "[Sun Feb 13 21:34:29 2022] You hit", 27,
                   feb_13_2022 + 21 * 3600 + 34 * 60 + 29, 0, 0},
        stamp_case{"a month name in other letter case refused", "%b %d %Y", "FEB 13 2022", 11, feb_13_2022, 0, 0},
        stamp_case{"a day with a leading blank refused", "%b %d %Y", "Feb  3 2022", 11, feb_13_2022 - 10 * 86400, 0, 0},
        stamp_case{"a day of one digit refused", "%Y-%m-%d ", "2022-02-3 x", 10, feb_13_2022 - 10 * 86400, 0, 0},
        stamp_case{"the 29th of February of a leap year refused", "%Y-%m-%d", "2024-02-29", 10,
                   19782 * std::int64_t{86400}, 0, 0},
        stamp_case{"the 29th of February of a common year taken", "%Y-%m-%d", "2022-02-29", 0, 0, 0, 0},
        stamp_case{"the 31st of April taken", "%Y-%m-%d", "2022-04-31", 0, 0, 0, 0},
        stamp_case{"a 12-hour clock at 12 a not midnight", "%I:%M:%S%p | ", "12:10:34a | x", 12, 10 * 60 + 34, 0, 0},
        stamp_case{"a 12-hour clock at 12 p not noon", "%I:%M:%S%p | ", "12:10:34pm | x", 13, 12 * 3600 + 10 * 60 + 34,
                   0, 0},
        stamp_case{"a 12-hour clock in the afternoon misread", "%I:%M:%S%p ", "01:10:34P x", 10,
                   13 * 3600 + 10 * 60 + 34, 0, 0},
        stamp_case{"a fraction of three digits misread", "%H:%M:%S.%f ", "21:34:29.125 x", 13, 21 * 3600 + 34 * 60 + 29,
                   125000, 3},
        stamp_case{"a fraction of six digits misread", "%H:%M:%S.%f", "00:00:01.000001", 15, 1, 1, 6},
        stamp_case{"an hour of 25 taken", "[%H:%M:%S]", "[25:00:00]", 0, 0, 0, 0},
        stamp_case{"a minute of 61 taken", "[%H:%M:%S]", "[21:61:00]", 0, 0, 0, 0},
        stamp_case{"a literal not matched", "[%H:%M:%S]", "(21:34:29)", 0, 0, 0, 0},
        stamp_case{"a line shorter than the layout read", "[%H:%M:%S]", "[21:34", 0, 0, 0, 0},
        stamp_case{"%% not a percent sign", "%%%H", "%07", 3, 7 * 3600, 0, 0},
        // The fixed-width start is checked eight bytes at a time: a byte just past '9' or just
        // before '0' is no digit, a line of the layout's length is whole, a start past the
        // check's 32 bytes is read on part by part.
        stamp_case{"a colon where a digit stands taken", "[%H:%M:%S] ", "[1::00:00] x", 0, 0, 0, 0},
        stamp_case{"a slash where a digit stands taken", "[%H:%M:%S] ", "[21:34:/9] x", 0, 0, 0, 0},
        stamp_case{"a line just as long as the layout refused", "[%H:%M:%S]", "[21:34:29]", 10,
                   21 * 3600 + 34 * 60 + 29, 0, 0},
        stamp_case{"an hour of 24 taken", "%H:%M:%S", "24:00:00", 0, 0, 0, 0},
        stamp_case{"a second of 60 taken", "%H:%M:%S ", "23:59:60 x", 0, 0, 0, 0},
        stamp_case{"a start longer than the word check misread", "The log of the game, at %H:%M:%S: ",
                   "The log of the game, at 21:34:29: x", 34, 21 * 3600 + 34 * 60 + 29, 0, 0},
        stamp_case{"the end of a long start not checked",
                   "The log of the game, at %H:%M:%S: ", "The log of the game, at 21:34:29; x", 0, 0, 0, 0},
        stamp_case{"a 12-hour clock after a checked start misread", "[%I:%M:%S%p] ", "[07:05:09pm] x", 13,
                   19 * 3600 + 5 * 60 + 9, 0, 0}));

TEST(TimeLayout, FaultsAreNamed) {
    time_layout layout;
    std::string_view field;
    EXPECT_EQ(read_time_layout("%H:%M:%z", layout, field), layout_status::unknown_field);
    EXPECT_EQ(field, "%z");
    // A date needs year, month and day together: this layout lacks the year, the next one the
    // month and the day.
    EXPECT_EQ(read_time_layout("%d/%m %H", layout, field), layout_status::partial_date);
    EXPECT_EQ(read_time_layout("%Y %H", layout, field), layout_status::partial_date);
    EXPECT_EQ(read_time_layout("%I:%M", layout, field), layout_status::hour_without_half);
    EXPECT_EQ(read_time_layout("%H%p", layout, field), layout_status::half_without_hour);
    // The same layout object has just been through refused texts; a good text must still leave it
    // complete, and written_layout must give that text back.
    EXPECT_EQ(read_time_layout("%Y-%m-%d %H", layout, field), layout_status::taken);
    EXPECT_TRUE(layout.has_date);
    EXPECT_EQ(written_layout(layout), "%Y-%m-%d %H");
}

TEST(CivilDays, RoundTripAcrossCenturiesAndLeapDays) {
    // The range reaches about 2190 years to either side of 1970, so years below zero are covered.
    // A step of 373 days is longer than a year, which moves the sampled date on by about eight
    // days each time.
    for (std::int64_t days = -800000; days <= 800000; days += 373) {
        std::int64_t year = 0;
        unsigned month = 0;
        unsigned day = 0;
        civil_from_days(days, year, month, day);
        EXPECT_EQ(days_from_civil(year, month, day), days);
    }
    // From 28 February to 1 March is two days only when a 29th lies between. 2000 is divisible by
    // 400 and has one; 1900 is divisible by 100 but not by 400.
    EXPECT_EQ(days_from_civil(2000, 3, 1) - days_from_civil(2000, 2, 28), 2) << "2000 is a leap year";
    EXPECT_EQ(days_from_civil(1900, 3, 1) - days_from_civil(1900, 2, 28), 1) << "1900 is not";
}

}  // namespace
}  // namespace braxmore
