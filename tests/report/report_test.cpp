/*
 * Checks the printed accuracy report character by character, and the rounding of the figures in
 * it. Each case spells out monsters as lists of damage numbers; these are added into a monster
 * list, the report is printed into a string instead of standard output, and the string is cut into
 * lines and compared with the expected ones. The list has to be started before events are added,
 * and the output flushed before its redirection ends. The last test calls the arithmetic directly,
 * without printing.
 */
#include "report/report.hpp"

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "sys/output.hpp"

namespace braxmore {
namespace {

// A monster's events, spelled out; the records and run totals are built from them.
struct monster_events {
    // An empty damage list means that kind of event never happened. A name longer than a report
    // column is stored whole here, since the cutting is part of what is tested.
    std::string name;
    tally misses = 0;
    std::vector<extreme> hits{}, crits{}, backstabs{};
    tally missed_backstabs = 0;
};

struct tallies {
    // On the heap: a list is larger than a thread's stack on some systems (1 MiB on Windows).
    std::unique_ptr<monster_list> owned = std::make_unique<monster_list>();
    // Refers to the heap object and not to the pointer, so it stays valid when a tallies is moved
    // out of a function. It must be declared after owned, because its initializer reads owned.
    monster_list& list = *owned;
    line_tally lines;
};

tallies build(const std::vector<monster_events>& monsters) {
    tallies t;
    // Comes before the first add_damage, so that the records and the run totals are in their
    // starting state when damage is added to them.
    start_totals(t.list, t.lines);
    for (const monster_events& m : monsters) {
        // Takes the next free row and counts it in one step. The index is not checked against the
        // size of the list; the cases here use two rows at most.
        monster_tally& r = t.list.monsters[static_cast<std::size_t>(t.list.monster_count++)];
        // The added 1 copies the terminating zero as well, so the name ends where it should in the
        // row's fixed array.
        std::memcpy(r.monster_name.data(), m.name.c_str(), m.name.size() + 1);
        r.events.misses = m.misses;
        // Damage goes through add_damage one number at a time, which keeps count, sum, least and
        // greatest together. The misses carry no damage and are set as plain counts.
        for (extreme d : m.hits) add_damage(r.events.hits, d);
        for (extreme d : m.crits) add_damage(r.events.crits, d);
        for (extreme d : m.backstabs) add_damage(r.events.backstabs, d);
        r.events.missed_backstabs = m.missed_backstabs;
    }
    return t;
}

// Receives the output in pieces, whose number and size do not matter because they are appended.
// Context is the string given to redirect, and true reports the piece as written.
bool append_to_string(const char* data, std::size_t size, void* context) {
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

std::vector<std::string> report_lines(tallies& t) {
    std::string text;
    output::redirect(append_to_string, &text);
    clear_and_print_report(t.list);
    // Pushes out what is still buffered while the string is the target. After the next line those
    // bytes would go to standard output and be lacking in the text.
    output::flush();
    output::redirect(nullptr, nullptr);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the report ends with a line end";
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // getline drops the line end, and a final one gives no extra empty entry. That is why the line
    // end at the very end has to be checked on its own above.
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Five lines, so the first row below the heading has index 5 in a report. The tests that look at
// single lines count from there.
const std::vector<std::string> heading = {
    "This Accuracy Determination done by Kestrin's 'BRAXMORE.EXE' program",
    "-------------------------------------------------------------------------------",
    "Monster   Total Total Total Total Max Min Max Min Max Min Avg Avg Avg Crit Accy",
    "          Swing  Hits Crits Whiff  BS  BS Crt Crt Hit Hit  BS Crt Hit Rate Rate",
    "-------------------------------------------------------------------------------",
};
const std::vector<std::string> formulas = {
    "-------------------------------------------------------------------------------",
    "Formula for Accy Rate: ((Total Hits + Total Crits) / Total Swings) * 100",
    "Formula for Crit Rate: (Total Crits / Total Swings) * 100 )",
};

// Puts the parts in printed order: heading, rows with their totals, formulas, then the backstab
// table. Without a table the report has to end with the formulas.
std::vector<std::string> whole_report(std::vector<std::string> rows, std::vector<std::string> backstab_table = {}) {
    std::vector<std::string> lines = heading;
    lines.insert(lines.end(), rows.begin(), rows.end());
    lines.insert(lines.end(), formulas.begin(), formulas.end());
    lines.insert(lines.end(), backstab_table.begin(), backstab_table.end());
    return lines;
}

// The fault text says what has gone wrong if the case fails, not what is expected.
struct report_case {
    const char* fault;
    std::vector<monster_events> monsters;
    std::vector<std::string> expected;
};

class Report : public testing::TestWithParam<report_case> {};

TEST_P(Report, PrintsExactLines) {
    tallies t = build(GetParam().monsters);
    EXPECT_EQ(report_lines(t), GetParam().expected) << GetParam().fault;
}

// Swings are misses, hits and crits; backstabs stay out. Rounding takes halves to even: 1 crit in
// 400 is 0.25 and prints 0.2, 3 hits in 400 are 0.75 and print 0.8. Totals are worked out from the
// summed counts: 4 of 800 give 0.5. The thief's 50 and 61 average 55.5 and print as 56. The ninja
// with 3 missed backstabs gets no row of its own, yet its 3 appear in the backstab totals once the
// orc's successful one brings the table up.
INSTANTIATE_TEST_SUITE_P(
    Tallies, Report,
    testing::Values(
        report_case{"an empty list prints something other than heading, totals and formulas",
                    {},
                    whole_report({"Totals        0     0     0     0   0   0   0   0   0   0   0   0   0  0.0  0.0"})},
        report_case{"swings only: minima shown as 999 or rates not 0.0",
                    {{.name = "orc", .misses = 3}},
                    whole_report({"orc           3     0     0     3   0   0   0   0   0   0   0   0   0  0.0  0.0",
                                  "Totals        3     0     0     3   0   0   0   0   0   0   0   0   0  0.0  0.0"})},
        report_case{"crits and misses only: accuracy not taken from crits",
                    {{.name = "ghoul", .misses = 1, .crits = {20}}},
                    whole_report({"ghoul         2     0     1     1   0   0  20  20   0   0   0  20   0 50.0 50.0",
                                  "Totals        2     0     1     1   0   0  20  20   0   0   0  20   0 50.0 50.0"})},
        report_case{"halves not rounded to even (2.5 -> 2, 3.5 -> 4, 4.5 -> 4)",
                    {{.name = "rat", .misses = 2, .hits = {2, 3}}, {.name = "bat", .misses = 2, .hits = {3, 4}}},
                    whole_report({"rat           4     2     0     2   0   0   0   0   3   2   0   0   2  0.0 50.0",
                                  "bat           4     2     0     2   0   0   0   0   4   3   0   0   4  0.0 50.0",
                                  "Totals        8     4     0     4   0   0   0   0   4   2   0   0   3  0.0 50.0"})},
        report_case{"rates of 0.25 and 0.75 not rounded to even",
                    {{.name = "imp", .misses = 399, .crits = {10}}, {.name = "elf", .misses = 397, .hits = {5, 5, 5}}},
                    whole_report({"imp         400     0     1   399   0   0  10  10   0   0   0  10   0  0.2  0.2",
                                  "elf         400     3     0   397   0   0   0   0   5   5   0   0   5  0.0  0.8",
                                  "Totals      800     3     1   796   0   0  10  10   5   5   0  10   5  0.1  0.5"})},
        report_case{"thirds rounded wrongly",
                    {{.name = "kobold", .misses = 2, .hits = {8}}, {.name = "gnoll", .misses = 1, .hits = {8, 8}}},
                    whole_report({"kobold        3     1     0     2   0   0   0   0   8   8   0   0   8  0.0 33.3",
                                  "gnoll         3     2     0     1   0   0   0   0   8   8   0   0   8  0.0 66.7",
                                  "Totals        6     3     0     3   0   0   0   0   8   8   0   0   8  0.0 50.0"})},
        report_case{"100.0 cut to its field",
                    {{.name = "troll", .hits = {8, 8}}, {.name = "dragon", .crits = {9}}},
                    whole_report({"troll         2     2     0     0   0   0   0   0   8   8   0   0   8  0.0 100.0",
                                  "dragon        1     0     1     0   0   0   9   9   0   0   0   9   0 100.0 100.0",
                                  "Totals        3     2     1     0   0   0   9   9   8   8   0   9   8 33.3 100.0"})},
        report_case{"names not cut to 9 and 15, or not padded",
                    {{.name = "dark avenger of the night", .misses = 1, .hits = {5}, .backstabs = {70}},
                     {.name = "orc", .backstabs = {30}, .missed_backstabs = 2}},
                    whole_report({"dark aven     2     1     0     1  70  70   0   0   5   5  70   0   5  0.0 50.0",
                                  "Totals        2     1     0     1  70  30   0   0   5   5  50   0   5  0.0 50.0"},
                                 {"Backstab Info:    Successful     Missed", "---------------------------------------",
                                  "dark avenger of         1             0", "orc                     1             2",
                                  "Totals                  2             2"})},
        report_case{
            "a monster backstabbed but never swung at given a main row, or left out of the totals",
            {{.name = "thief", .backstabs = {50, 61}}},
            whole_report({"Totals        0     0     0     0  61  50   0   0   0   0  56   0   0  0.0  0.0"},
                         {"Backstab Info:    Successful     Missed", "---------------------------------------",
                          "thief                   2             0", "Totals                  2             0"})},
        report_case{"a backstab table printed when only missed backstabs happened",
                    {{.name = "ninja", .missed_backstabs = 3}, {.name = "orc", .misses = 1}},
                    whole_report({"orc           1     0     0     1   0   0   0   0   0   0   0   0   0  0.0  0.0",
                                  "Totals        1     0     0     1   0   0   0   0   0   0   0   0   0  0.0  0.0"})},
        report_case{
            "a row given to a monster with only missed backstabs",
            {{.name = "ninja", .missed_backstabs = 3}, {.name = "orc", .backstabs = {12}}},
            whole_report({"Totals        0     0     0     0  12  12   0   0   0   0  12   0   0  0.0  0.0"},
                         {"Backstab Info:    Successful     Missed", "---------------------------------------",
                          "orc                     1             0", "Totals                  1             3"})}));

TEST(Report, CountAbove2To24PrintsExactly) {
    tallies t = build({{.name = "big"}});
    // 2^24 is 16777216, and 16777217 is the first whole number a float cannot hold. A count that
    // passed through a float would print one less.
    t.list.monsters[0].events.misses = 16777217;
    std::vector<std::string> lines = report_lines(t);
    ASSERT_GE(lines.size(), 7U);
    EXPECT_EQ(lines[5], "big       16777217     0     0 16777217   0   0   0   0   0   0   0   0   0  0.0  0.0");
}

TEST(Report, MinimaOfKindsThatNeverHappenedShowAsZeroAndStayInTheRecords) {
    tallies t = build({{.name = "orc", .misses = 1}, {.name = "rat", .hits = {7}}});
    std::vector<std::string> lines = report_lines(t);
    ASSERT_GE(lines.size(), 8U);
    EXPECT_EQ(lines[5], "orc           1     0     0     1   0   0   0   0   0   0   0   0   0  0.0  0.0");
    // The totals follow two monster rows, hence index 7. Their least hit is the rat's 7: the orc,
    // which has no hits, must not pull it to 0.
    EXPECT_EQ(lines[7], "Totals        2     1     0     1   0   0   0   0   7   7   0   0   7  0.0 50.0");
    // Printing the report leaves the records as they were: it can be printed again.
    EXPECT_EQ(t.list.monsters[0].events.hits.least, no_minimum);
    // The 0 in the printed row is for show only. A 0 written back into the record would afterwards
    // pass for a real minimum.
    EXPECT_EQ(t.list.monsters[0].events.backstabs.least, no_minimum);
    EXPECT_EQ(report_lines(t), lines);
}

// Each figure: computed with a 64-bit significand, stored as a float, printed from that float.
struct figure_case {
    const char* what;
    float value;
    float expected;
};

TEST(Figures, RoundOnceInExtendedPrecisionThenToFloat) {
    // The float nearest to 0.35 is about 0.34999999, so one decimal gives 0.3, where an exact half
    // would go to the even 0.4. The sum 3 * 16777217 divided by 3 is 16777217 again, and only the
    // final store as a float brings it to 16777216. The counts 2^40 and 2^41 do not fit in 32
    // bits.
    const figure_case cases[] = {
        {"2.5 average", average(5, 2), 2.5F},
        {"one in three", percentage(1, 3), 33.333332F},
        {"accuracy sums first", accuracy(1, 1, 3), 66.666664F},
        {"0.35 lies below its decimal", percentage(7, 2000), 0.35F},
        {"a sum above 2^24 averaged exactly", average(16777217ULL * 3, 3), 16777216.0F},
        {"huge counts", percentage(1ULL << 40, 1ULL << 41), 50.0F},
    };
    for (const figure_case& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
}

}  // namespace
}  // namespace braxmore
