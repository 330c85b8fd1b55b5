// The scan with pattern rules: each row a capture and what its rules must count, the same
// whichever way the capture is cut into reads, and for every number of threads.
#include "analysis/scan/pattern_scan.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/rules/actions.hpp"
#include "support/scan_testing.hpp"

namespace braxmore {
namespace {

// Runs pattern rules over captures held in memory and compares a short text of the tallies with
// the expected one. rules_of and list_of build the inputs of a scan, scanmemory or
// scanmemory_parallel fills the list and the line tally, and describe turns both into that text.
// The table's rows are scanned with several finders, read sizes and thread counts and must give
// the same text each time. Two further tests meet more names than a list has rows, where the names
// that get a row must not depend on how the capture was cut into chunks.
struct rule_text {
    int kind;
    // A rule with this set is tried on the line right after an event and changes that event
    // instead of adding one. With slash and critical, "You slash rat." followed by "CRITICAL" is
    // one crit; with a line of noise between them it stays a hit.
    bool then;
    const char* text;
};

// Adds the rules in the order given, which matters because an earlier rule that matches a line
// takes it before a later one. The caller must keep the returned set alive for as long as it
// scans, since the action table gets a plain pointer to it.
std::unique_ptr<pattern_set> rules_of(const std::vector<rule_text>& rules, bool classic = false) {
    auto set = std::make_unique<pattern_set>();
    set->classic = classic;
    int line = 0;
    for (const rule_text& rule : rules) {
        std::string_view placeholder;
        // Rules are numbered from 1, as lines of a rule file would be. A refused rule fails the
        // test here but does not stop it, so a wrong tally reported further on may only follow
        // from this.
        EXPECT_EQ(add_rule(*set, rule.kind, rule.then, ++line, rule.text, placeholder), template_status::taken);
    }
    return set;
}

// A list of these names, or with none a list whose rows the scan names.
std::unique_ptr<monster_list> list_of(const std::vector<std::string>& names) {
    auto list = std::make_unique<monster_list>();
    for (const std::string& name : names) {
        monster_tally& row = list->monsters[static_cast<std::size_t>(list->monster_count++)];
        // copy writes no terminating zero, so the name's end depends on the bytes after it being
        // zero already in the new row. A name must also fit the row's array, as its length is not
        // checked here.
        name.copy(row.monster_name.data(), name.size());
    }
    // Decided by the vector, not by the text of the names: {} lets the scan add rows as it meets
    // monsters, while {"orc", "", "rat"} is a fixed list in which the empty name is a row that
    // takes what the names before it leave.
    list->named_by_scan = names.empty();
    return list;
}

// Writes one kind as count/with_damage:sum@least-greatest. Hits without a number, for 4, without a
// number and for 0 give " h=4/2:4@0-4": four events, two of them with a number, where a written 0
// counts as a number and sets the minimum.
std::string describe_kind(const char* label, const damage_tally& kind) {
    // A kind that did not occur leaves no trace, so a listed monster without events shows as its
    // name and a colon, as in "rat:".
    if (kind.count == 0) return "";
    std::string text = std::string(" ") + label + "=" + std::to_string(kind.count);
    // Without a single number there is no sum or range to show, and the starting values of least
    // and greatest stay out of the expected texts.
    if (kind.with_damage == 0) return text;
    return text + "/" + std::to_string(kind.with_damage) + ":" + std::to_string(static_cast<std::uint64_t>(kind.sum)) +
           "@" + std::to_string(kind.least) + "-" + std::to_string(kind.greatest);
}

// The order is fixed as m, h, c, b, mb, whatever the order of the events in the capture, and each
// part brings its own leading blank. With no events the result is empty, which describe uses to
// leave out the past rows.
std::string describe_events(const event_tally& events) {
    std::string text;
    if (events.misses > 0) text += " m=" + std::to_string(events.misses);
    text += describe_kind("h", events.hits) + describe_kind("c", events.crits) + describe_kind("b", events.backstabs);
    if (events.missed_backstabs > 0) text += " mb=" + std::to_string(events.missed_backstabs);
    return text;
}

// "rat: m=1 h=2/2:12@5-7; orc: c=1 | nothing 1", the rows and the lines counted for nothing.
std::string describe(const monster_list& list, const line_tally& lines) {
    std::string text;
    // Rows are written in list order and not sorted, so comparing two texts also compares the
    // order in which a scan without listed names gave out its rows.
    for (int index = 0; index < list.monster_count; ++index) {
        const monster_tally& row = list.monsters[static_cast<std::size_t>(index)];
        if (!text.empty()) text += "; ";
        text += std::string(name_of(row)) + ":" + describe_events(row.events);
    }
    const std::string past = describe_events(list.past_rows);
    if (!past.empty()) text += "; past rows:" + past;
    if (lines.no_monster > 0) text += " | nothing " + std::to_string(lines.no_monster);
    return text;
}

struct scan_case {
    const char* fault;
    std::vector<rule_text> rules;
    // In list order, and the first name that occurs in the monster text takes the event, even if a
    // later one is longer: with "lion" before "mountain lion", a mountain lion counts for "lion".
    // A name must stand as a word: "orc" is found in "orc's" and "orc_x" but not in "sorcerer" or
    // "2orc", so a letter or digit beside it rules it out, while an underscore or a high byte does
    // not.
    std::vector<std::string> names;
    std::string capture;
    // Compared as a whole with what describe returns, so a tally that should be absent fails the
    // row just as a wrong number does.
    std::string expected;
    bool strip_ansi = false;
    // Here a number read from the end of the line has at most three digits: 1234 counts as 234,
    // and 1000 reads as 0 and counts for nothing. Hits for 5, 1234 and 1000 therefore give
    // "h=2/2:239@5-234". A {damage} field in the rule still reads 1,234 in full.
    bool classic = false;  // "rules: classic": pieces, and the weapon file's counting
};

// Has no {damage}, so its hits raise the count but not with_damage, the sum or the extremes.
constexpr rule_text slash{hit, false, "You slash {monster}."};
constexpr rule_text critical{crit, true, "CRITICAL"};

class PatternScan : public testing::TestWithParam<scan_case> {};

// Scans each row 18 times: three finders with four read sizes on one thread, then two thread
// counts with three chunkings. An event can wait for the line after it, and that line may lie in
// another read or another chunk, so the cuts must not change whether a then rule finds its event.
TEST_P(PatternScan, CountsAsTheRulesSayForEveryCutAndThreadCount) {
    const scan_case& c = GetParam();
    const auto rules = rules_of(c.rules, c.classic);
    action_table actions;
    // Only borrowed: rules is declared before actions and lives to the end of the test, past the
    // last scan.
    actions.patterns = rules.get();
    scan_options options;
    options.strip_ansi = c.strip_ansi;
    // One storage serves the single-threaded scans one after another, so anything a scan left
    // behind in it and wrongly used again would show as a difference in the next.
    auto storage = std::make_unique<capture_storage>();
    for (scan_finder finder : {scan_finder::automatic, scan_finder::narrow, scan_finder::per_line}) {
        // Reads of one byte put a border inside whatever spans several bytes: a byte-order mark, a
        // CR LF pair, an escape sequence, a rule's literal. Reads of 5 bytes put the borders
        // elsewhere, and the last size is a full block.
        for (std::size_t slice : {std::size_t{1}, std::size_t{5}, std::size_t{4096}, capture_block_size}) {
            // A new list for each scan, because rows and counts left from the one before would be
            // added to; the parallel loop does the same.
            auto list = list_of(c.names);
            line_tally lines;
            options.finder = finder;
            scanmemory(c.capture, slice, *storage, actions, *list, lines, options);
            EXPECT_EQ(describe(*list, lines), c.expected)
                << c.fault << " (reads of " << slice << ", finder " << static_cast<int>(finder) << ")";
        }
    }
    // The loop above ends with per_line still set, and the parallel scans would otherwise all run
    // with that finder.
    options.finder = scan_finder::automatic;
    for (int workers : {2, 7}) {
        // The first number is the chunk size, the second the size of the blocks read within it.
        // Chunks of 3 bytes are shorter than the lines with text, so a line runs over several
        // chunks and must still be counted once.
        for (chunking cut : {chunking{3, 1}, chunking{8, 4}, chunking{64, 16}}) {
            auto list = list_of(c.names);
            line_tally lines;
            // An assertion, since the tallies of a scan that did not complete say nothing about
            // the rules.
            ASSERT_EQ(scanmemory_parallel(c.capture, workers, cut, actions, *list, lines, options),
                      scan_status::complete);
            EXPECT_EQ(describe(*list, lines), c.expected)
                << c.fault << " (" << workers << " threads, chunks of " << cut.chunk_size << ")";
        }
    }
}

// Longer than the 65,536 bytes of a line that rules look at. Put before " You slash rat." it
// pushes that text out of reach and the line counts for nothing; put after "You slash orc." it
// changes nothing.
const std::string long_noise(70000, 'x');

// An empty expected part is as telling as a number: "rat: h=1 c=1" has no "nothing" part because
// lines that match no rule are not reported there, only events without a listed name are. In the
// first classic row, "You hit the orc for 5 damage" is 28 bytes and 226 more fill the piece of
// 254, so "A critical strike!" opens the next piece, and a then rule must be tried on that as on a
// next line.
INSTANTIATE_TEST_SUITE_P(
    Rules, PatternScan,
    testing::Values(scan_case{"a byte-order mark cut by the reads kept in the first name",
                              {{miss, false, "{monster} misses you"}},
                              {},
                              "\xef\xbb\xbfrat misses you\nbat misses you\n",
                              "rat: m=1; bat: m=1"},
                    scan_case{"the start of a mark that is none dropped by the reads",
                              {{miss, false, "{monster} misses you"}},
                              {},
                              "\xef\xbbrat misses you\n",
                              "\xef\xbbrat: m=1"},
                    scan_case{"a later rule counting a line an earlier one matches",
                              {{hit, false, "You hit {monster} for {damage}."}, {miss, false, "You hit {monster}."}},
                              {},
                              "You hit the rat for 5.\nYou hit the rat.\nYou hit the orc for 1,234.\n",
                              "the rat: m=1 h=1/1:5@5-5; the orc: h=1/1:1234@1234-1234"},
                    scan_case{"a then rule tried on a line that is not right after the event",
                              {slash, critical},
                              {},
                              "You slash rat.\nCRITICAL\nYou slash rat.\nnoise\nCRITICAL\n",
                              "rat: h=1 c=1"},
                    scan_case{"a turned event losing its damage",
                              {{hit, false, "You hit {monster} for {damage}."}, {crit, true, "Critical!"}},
                              {},
                              "You hit rat for 7.\nCritical!\n",
                              "rat: c=1/1:7@7-7"},
                    scan_case{"a then rule's own damage not taken",
                              {{hit, false, "You hit {monster} for {damage}."}, {crit, true, "Critical for {damage}!"}},
                              {},
                              "You hit rat for 7.\nCritical for 30!\n",
                              "rat: c=1/1:30@30-30"},
                    scan_case{"a then rule's line counted again by the other rules",
                              {slash, {crit, true, "CRITICAL You slash"}},
                              {},
                              "You slash rat.\nCRITICAL You slash orc.\n",
                              "rat: c=1"},
                    scan_case{"a line matching no then rule not tried as usual",
                              {slash, critical},
                              {},
                              "You slash rat.\nYou slash orc.\nCRITICAL\n",
                              "rat: h=1; orc: c=1"},
                    scan_case{"an event held back at the end of the capture lost",
                              {slash, critical},
                              {},
                              "noise\nYou slash rat.",
                              "rat: h=1"},
                    scan_case{"then rules turning an event into a miss keeping a damage",
                              {{hit, false, "You hit {monster} for {damage}."}, {miss, true, "...or not"}},
                              {},
                              "You hit rat for 7.\n...or not\n",
                              "rat: m=1"},
                    scan_case{"events without a number put into the extremes",
                              {slash, {hit, false, "You hit {monster} for {damage}."}},
                              {},
                              "You slash rat.\nYou hit rat for 4.\nYou slash rat.\nYou hit rat for 0.\n",
                              "rat: h=4/2:4@0-4"},
                    scan_case{"the listed names not looked for in the monster text",
                              {{hit, false, "You slash {monster} with"}},
                              {"mountain lion", "Mhun bodyguard"},
                              "You slash a muscular mountain lion with it.\nYou slash a rabbit with it.\n"
                              "You slash the Mhun bodyguard with it.\n",
                              "mountain lion: h=1; Mhun bodyguard: h=1 | nothing 1"},
                    scan_case{"a later listed name taken where an earlier one occurs too",
                              {slash},
                              {"lion", "mountain lion", "x", "ra"},
                              "You slash a mountain lion.\nYou slash x.\nYou slash a rat, x.\nYou slash a ra.\n",
                              "lion: h=1; mountain lion:; x: h=2; ra: h=1"},
                    scan_case{"rules whose literal holds another's not found by the vector search",
                              {{hit, false, "You hit the {monster} hard."},
                               {hit, false, "You hit {monster}."},
                               {miss, false, "You miss the {monster} by far."},
                               {miss, false, "You miss {monster}."},
                               {crit, false, "You crit the {monster} well."},
                               {crit, false, "You crit {monster}."},
                               {backstab, false, "You stab the {monster} deep."},
                               {backstab, false, "You stab {monster}."}},
                              {},
                              "You hit the rat hard.\nYou hit bat.\nYou miss the rat by far.\nYou miss bat.\n"
                              "You crit the rat well.\nYou crit bat.\nYou stab the rat deep.\nYou stab bat.\n",
                              "rat: m=1 h=1 c=1 b=1; bat: m=1 h=1 c=1 b=1"},
                    scan_case{"rules of more texts than the vector search holds, beginning alike, missed",
                              {{hit, false, "Foo one {monster}."},
                               {hit, false, "Foo two {monster}."},
                               {miss, false, "Foo six {monster}."},
                               {crit, false, "Bar one {monster}."},
                               {crit, false, "Bar two {monster}."},
                               {backstab, false, "Baz x {monster}."},
                               {missed_backstab, false, "Qux y {monster}."}},
                              {},
                              "Foo one rat.\nFoo three rat.\nFoo two bat.\nFoo six rat.\nBar one bat.\n"
                              "Bar three bat.\nBar two rat.\nBaz x rat.\nQux y bat.\nFoo one Bar two x.\n",
                              "rat: m=1 h=1 c=1 b=1; bat: h=1 c=1 mb=1; Bar two x: h=1"},
                    scan_case{"a rule whose literal holds a carriage return, which ends a line's text",
                              {{hit, false, "{monster}\r{damage}"}},
                              {},
                              "rat\r5\r\nrat\r\n\rbat\r7\n",
                              "rat: h=1/1:5@5-5; \rbat: h=1/1:7@7-7"},
                    scan_case{"a listed name inside a longer word taken",
                              {slash},
                              {"orc", "ra"},
                              "You slash the sorcerer.\nYou slash a porcupine.\nYou slash an orc's axe.\n"
                              "You slash orc.\nYou slash the 2orc.\nYou slash the orc_x.\nYou slash ra\xc3\xa9.\n",
                              "orc: h=3; ra: h=1 | nothing 3"},
                    scan_case{"an empty listed name not taking what the names before it leave",
                              {slash},
                              {"orc", "", "rat"},
                              "You slash the rat.\nYou slash the orc.\n",
                              "orc: h=1; : h=1; rat:"},
                    scan_case{"a rule without {monster} not looking in the whole line",
                              {{miss, false, "misses you"}},
                              {"orc", "rat"},
                              "The rat misses you.\nThe bat misses you.\n",
                              "orc:; rat: m=1 | nothing 1"},
                    scan_case{"a listed name outside the monster text taken",
                              {{hit, false, "You slash {monster} with"}},
                              {"orc"},
                              "You slash a rat with an orc blade.\n",
                              "orc: | nothing 1"},
                    scan_case{"a line's text after its first 65,536 bytes matched",
                              {slash},
                              {},
                              long_noise + " You slash rat.\nYou slash orc." + long_noise + "\n",
                              "orc: h=1"},
                    scan_case{"a carriage return before the line feed kept",
                              {{hit, false, "You slash {monster}."}, {miss, false, "You miss {monster}"}},
                              {},
                              "You slash rat.\r\nYou miss orc\r\n",
                              "rat: h=1; o: m=1"},
                    scan_case{"lines after a byte 26 counted",
                              {slash},
                              {},
                              "You slash rat.\nYou slash orc.\x1aYou slash bat.\n",
                              "rat: h=1; orc: h=1"},
                    scan_case{"escape sequences left in a line with --strip-ansi",
                              {slash, critical},
                              {},
                              "\x1b[1mYou slash \x1b[31mrat\x1b[0m.\n\x1b[33mCRITICAL\x1b[0m\n",
                              "rat: c=1",
                              true},
                    scan_case{"a zero byte in a name making two rows of one name",
                              {slash},
                              {},
                              std::string("You slash bat\0x.\nYou slash bat.\n", 31),
                              "bat: h=2"},
                    scan_case{"backstabs and missed backstabs not counted apart",
                              {{backstab, false, "You stab {monster} for {damage}."},
                               {backstab, false, "You stab {monster}!"},
                               {missed_backstab, false, "You lunge at {monster}."}},
                              {},
                              "You stab rat for 50.\nYou stab rat!\nYou lunge at rat.\n",
                              "rat: b=2/1:50@50-50 mb=1"},
                    // Under "rules: classic": the weapon file's reading and counting, by rules.
                    scan_case{"classic: a then rule not tried on the next piece of a long line",
                              {{hit, false, "You hit"}, {crit, true, "A critical strike!"}},
                              {"orc"},
                              "You hit the orc for 5 damage" + std::string(254 - 28, 'x') + "A critical strike!\n",
                              "orc: c=1/1:5@5-5",
                              false,
                              true},
                    scan_case{"classic: a {damage} rule reading the weapon file's three digits",
                              {{hit, false, "You hit for {damage} points"}},
                              {"orc"},
                              "You hit for 1,234 points the orc\nYou hit for 0 points the orc\n",
                              "orc: h=2/2:1234@0-1234",
                              false,
                              true},
                    scan_case{"classic: rules not tried in file order",
                              {{crit, false, "You hit hard"}, {hit, false, "You hit"}},
                              {"orc"},
                              "You hit hard the orc for 5 damage\nYou hit the orc for 3 damage\n",
                              "orc: h=1/1:3@3-3 c=1/1:5@5-5",
                              false,
                              true},
                    scan_case{"classic: the damage not read as a weapon file reads it",
                              {{miss, false, "You swing at"}, {hit, false, "You slash"}},
                              {"orc"},
                              "You swing at the orc for 5 damage!\nYou slash the orc for 1234 damage\n"
                              "You slash the orc for 1000 damage\nYou slash the goblin for 2 damage\n",
                              "orc: h=2/2:239@5-234 | nothing 1",
                              false,
                              true},
                    scan_case{"classic: a carriage return inside a line kept, or a zero byte not ending its text",
                              {{hit, false, "You slash"}, {miss, false, "You miss"}},
                              {"orc", "rat"},
                              std::string("You sl\rash the orc for 3 damage\nYou miss\0 the rat\n", 45),
                              "orc: h=1/1:3@3-3; rat: | nothing 1",
                              false,
                              true},
                    scan_case{"classic: an empty rule not occurring in every line",
                              {{miss, false, "You miss"}, {hit, false, ""}},
                              {"orc"},
                              "the orc is hit for 4 damage\nYou miss the orc\nnothing here\n",
                              "orc: m=1 h=1/1:4@4-4 | nothing 1",
                              false,
                              true}));

// The literal "monster" stands before {monster}, so the rows are named by the number alone.
// max_rows + 5 different names leave five without a row; monster3 then comes again and finds its
// row, while monster1004, the last of the five, comes again and is past the rows once more. That
// makes 5 + 1 = 6 events past the rows.
TEST(PatternScan, NamesPastTheLastRowCountInTheTotalsOnly) {
    const auto rules = rules_of({{hit, false, "You hit monster{monster}."}});
    action_table actions;
    actions.patterns = rules.get();
    std::string capture;
    for (int name = 0; name < max_rows + 5; ++name) capture += "You hit monster" + std::to_string(name) + ".\n";
    capture += "You hit monster3.\nYou hit monster1004.\n";
    auto storage = std::make_unique<capture_storage>();
    auto one_thread = list_of({});
    line_tally lines;
    scanmemory(capture, capture_block_size, *storage, actions, *one_thread, lines);
    ASSERT_EQ(one_thread->monster_count, max_rows);
    // Rows are given out in the order the names are met, counting from 0, so row 999 holds "999".
    EXPECT_EQ(name_of(one_thread->monsters[999]), "999");
    EXPECT_EQ(one_thread->monsters[3].events.hits.count, 2U);
    EXPECT_EQ(one_thread->past_rows.hits.count, 6U);
    EXPECT_EQ(lines.past_row_events, 6U);
    // The totals take in the events past the rows: max_rows + 5 first hits and the two repeated
    // ones.
    EXPECT_EQ(totals_of(*one_thread).hits.count, static_cast<tally>(max_rows + 7));
    // Chunks meet the names in their own order; merged, the rows are those of one thread.
    for (int workers : {2, 7}) {
        auto list = list_of({});
        line_tally parallel_lines;
        ASSERT_EQ(scanmemory_parallel(capture, workers, chunking{1024, 256}, actions, *list, parallel_lines),
                  scan_status::complete);
        // Equal texts mean equal names in equal order with equal counts, the past rows among them.
        // A merge that gave rows to whichever chunk finished first would fail here.
        EXPECT_EQ(describe(*list, parallel_lines), describe(*one_thread, lines)) << workers << " threads";
        EXPECT_EQ(parallel_lines.past_row_events, 6U);
    }
}

// A chunk that meets more new names than a list holds sends the events of the later ones past the
// rows, though a name among them may be a row of the run from an earlier chunk: the rows must be
// those of one thread for every thread count.
TEST(PatternScan, NamesPastAChunksOwnRowsKeepTheRunsRows) {
    // The first chunk meets ten names, the second a thousand others and then one of the ten again.
    // The second chunk fills a list by itself with b0 to b999 before it reaches a3, so a3 has no
    // row there, although it is row 3 of the whole run.
    const auto rules = rules_of({{hit, false, "You hit {monster} for {damage}."}});
    action_table actions;
    actions.patterns = rules.get();
    const std::string filler = "nothing to see here, nothing at all\n";
    std::string capture;
    for (int name = 0; name < 10; ++name) capture += "You hit a" + std::to_string(name) + " for 1.\n";
    while (capture.size() + filler.size() < 65536) capture += filler;
    // The filler loop stops short of 65536, so at least one z is added and the line feed lands at
    // offset 65536, the first byte of the second chunk. The b lines start right behind it and, at
    // about 20 bytes each, all fit into that chunk, as do the two lines after them.
    capture += std::string(65536 - capture.size(), 'z') + "\n";  // the feed at the second chunk's start
    for (int name = 0; name < 1000; ++name) capture += "You hit b" + std::to_string(name) + " for 2.\n";
    capture += "You hit a3 for 7.\nYou hit b999 for 9.\n";
    auto one_thread = list_of({});
    line_tally lines;
    auto storage = std::make_unique<capture_storage>();
    scanmemory(capture, capture_block_size, *storage, actions, *one_thread, lines, scan_options{});
    // Ten a names and b0 to b989 fill the thousand rows, which leaves the last ten b names
    // outside.
    ASSERT_EQ(one_thread->monster_count, max_rows);
    EXPECT_EQ(one_thread->monsters[3].events.hits.count, 2U) << "a3 twice";
    EXPECT_EQ(lines.past_row_events, 11U) << "b990 to b999, and b999 again";
    // Chunks of 65536 bytes match the border built into the capture. With another chunk size the a
    // and b names would no longer fall into separate chunks and the case would not be reached.
    for (int workers : {2, 3}) {
        auto list = list_of({});
        line_tally parallel_lines;
        ASSERT_EQ(scanmemory_parallel(capture, workers, chunking{65536, 4096}, actions, *list, parallel_lines),
                  scan_status::complete);
        // Compared inside EXPECT_TRUE, so a failure prints the thread count and not two texts of a
        // thousand rows each.
        EXPECT_TRUE(describe(*list, parallel_lines) == describe(*one_thread, lines)) << workers << " threads";
        // Checked apart from the texts because this is the count at stake: the hit for 1 comes
        // from the first chunk, the hit for 7 from the second, and both belong to row 3.
        EXPECT_EQ(list->monsters[3].events.hits.count, 2U) << workers << " threads: a3's second hit lost";
        EXPECT_EQ(parallel_lines.past_row_events, lines.past_row_events) << workers << " threads";
    }
}

}  // namespace
}  // namespace braxmore
