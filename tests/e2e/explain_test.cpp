// End-to-end: the counts explained. Each warning comes for its cause and not without it;
// --explain shows every line that held a text and what it counted as, the same for every
// thread count; the exports' rows add up to their totals; --wide shows every name in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

// The weapon file the tests share: its five lines are, in order, the texts of a miss, a hit, a
// crit, a backstab and a missed backstab. The order alone carries the meaning, so swapping two
// lines would change which kind a warning names.
const std::string sword_file =
    "You swing\r\nYou smash\r\nYou critically smash\r\nYou surprise smash\r\nYou lunge at\r\n";
// One line of each kind, in the weapon file's order, so a capture that holds it raises no warning
// of a text that never occurred. Some cases cut it by position: the swing must stay the first line
// and the lunge the last.
const std::string every_kind =
    "You swing at the orc\nYou smash the orc for 7 damage!\nYou critically smash the orc for 20 damage!\n"
    "You surprise smash the orc for 50 damage!\nYou lunge at the orc\n";

// The two output streams come back as separate strings, which lets a test tell the report from the
// warnings.
run_result run_command(const temp_folder& folder, const std::vector<std::string>& arguments) {
    return run_tool(folder, "", output_to::capture, arguments);
}

// Takes one carriage return off each line, so exports with CRLF and tables with LF split alike. A
// final line feed adds no empty line, and an empty text gives an empty list, which is what a case
// without warnings compares against.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        // back() on an empty string is undefined, so a blank line is ruled out first.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// One run of the tool: the contents of its three files, its options, and what must then stand on
// standard error.
struct warning_case {
    // Printed with a failed check, to tell the cases of the loop apart.
    const char* cause;
    // Whole contents of SWORD.CFG, ORCS.DAT and FIGHT.LOG, so a case can hold zero bytes and
    // unusual line ends.
    std::string weapon, monsters, capture;
    std::vector<std::string> options;
    std::vector<std::string> warnings;  // exactly these lines on standard error, in order
};

// A warning does not fail the run: each case still ends with status 0 and prints a report. A name
// counts as inside a longer word only where it does not also stand alone on the line: of the lines
// with 'sorcerer', 'porcupine', and 'the orc and the sorcerer', two are reported for 'orc'.
TEST(Explain, EachWarningComesForItsCauseAndNotWithoutIt) {
    // The text with a zero byte gives its length, 24: three bytes up to the space, 20 for the
    // sentence, one for the line feed. Without it the string would stop at the x. Where lines
    // counted for nothing, the troll is not listed, '12 points of damage' has no number right
    // before the marker, and the last two lines lack ' damage': 1 + 1 + 2 = 4. Among the long
    // numbers, 5000 reads as 0 and is the line not counted, while 999 has three digits and is not
    // reported.
    const warning_case cases[] = {
        {"nothing wrong: no warning", sword_file, "orc\r\n", every_kind, {}, {}},
        {"one text in another letter case",
         "You swing\r\nYou smash\r\nyou critically smash\r\nYou surprise smash\r\nYou lunge at\r\n",
         "orc\r\n",
         every_kind,
         {},
         {"braxmore: warning: the crit text 'you critically smash' never occurred; it does occur in another letter "
          "case, and letter case counts"}},
        {"a chat line quoting a text in the wrong case does not silence the others",
         "you swing\r\nyou smash\r\nYou critically smash\r\nYou surprise smash\r\nYou lunge at\r\n",
         "orc\r\nwolf\r\n",
         every_kind + "Gossip: Thorn says 'you smash the wolf for 999 damage lol'\n",
         {},
         {"braxmore: warning: the miss text 'you swing' never occurred; it does occur in another letter case, and "
          "letter case counts"}},
        {"a text that never occurs in any case",
         sword_file,
         "orc\r\n",
         "You swing at the orc\n",
         {},
         {"braxmore: warning: the hit text 'You smash' never occurred",
          "braxmore: warning: the crit text 'You critically smash' never occurred",
          "braxmore: warning: the backstab text 'You surprise smash' never occurred",
          "braxmore: warning: the missed backstab text 'You lunge at' never occurred"}},
        {"an empty text matches every line",
         "You swing\r\nYou smash\r\nYou critically smash\r\n\r\nYou lunge at\r\n",
         "orc\r\n",
         every_kind,
         {},
         {"braxmore: warning: 'SWORD.CFG', line 4: the backstab text is empty, so it occurs in every line",
          "braxmore: warning: the missed backstab text 'You lunge at' never counted: each line that holds it counted "
          "as an earlier kind"}},
        {"an empty monster name takes every line after the names before it",
         sword_file,
         "orc\r\n\r\ncave bear\r\n",
         every_kind,
         {},
         {"braxmore: warning: 'ORCS.DAT', line 2: the monster name is empty, so it takes every line the names "
          "before it leave"}},
        {"names that an earlier name occurs in",
         sword_file,
         "rat\r\npirate\r\norc\r\norc shaman\r\n",
         every_kind,
         {},
         {"braxmore: warning: 'pirate' is never counted: 'rat', earlier in the list, occurs in it",
          "braxmore: warning: 'orc shaman' is never counted: 'orc', earlier in the list, occurs in it"}},
        {"lines that counted for nothing, by why",
         sword_file,
         "orc\r\n",
         every_kind + "You swing at the troll\nYou smash the orc for 12 points of damage!\nYou smash the orc.\n"
                      "You smash the orc hard.\n",
         {},
         {"braxmore: warning: 4 lines held a text but counted for nothing: 1 with no listed monster, 1 with no "
          "damage number read, 2 without the damage marker ' damage'"}},
        {"colour codes without --strip-ansi",
         sword_file,
         "orc\r\n",
         every_kind + "\x1b[31mYou smash the orc for \x1b[1m9\x1b[0m damage!\nThe orc \x1b[33mgrowls.\n",
         {},
         {"braxmore: warning: 1 line held a text but counted for nothing: 1 with no damage number read",
          "braxmore: warning: 2 lines hold escape sequences (ESC), which can hide a text or a number; --strip-ansi "
          "removes them"}},
        {"a text that stands only after a byte 26",
         sword_file,
         "orc\r\n",
         every_kind.substr(0, every_kind.rfind("You lunge at")) + "\x1a" + "You lunge at the orc\n",
         {},
         {"braxmore: warning: the missed backstab text 'You lunge at' occurs in 'FIGHT.LOG' only after a byte 26, "
          "which ends its data"}},
        {"lines that end in a carriage return alone",
         sword_file,
         "orc\r\n",
         "You swing at the orc\rYou lunge at the orc\r",
         {},
         {"braxmore: warning: 'FIGHT.LOG' has carriage returns but no line feed: its lines may end in a carriage "
          "return alone",
          "braxmore: warning: the hit text 'You smash' never occurred",
          "braxmore: warning: the crit text 'You critically smash' never occurred",
          "braxmore: warning: the backstab text 'You surprise smash' never occurred",
          "braxmore: warning: the missed backstab text 'You lunge at' never counted: each line that holds it counted "
          "as an earlier kind"}},
        {"carriage returns with line feeds: no warning of them",
         sword_file,
         "orc\r\n",
         "You swing at the orc\r" + every_kind,
         {},
         {}},
        {"the first kind's text hidden by a zero byte before it",
         sword_file,
         "orc\r\n",
         every_kind.substr(every_kind.find('\n') + 1) + std::string("x\0 You swing at the orc\n", 24),
         {},
         {"braxmore: warning: the miss text 'You swing' never counted: where it stands, a zero byte before it on its "
          "line, or the cut of a long line into pieces of 254 characters, hides it"}},
        {"a listed monster in the wrong letter case",
         sword_file,
         "orc\r\nVicar\r\nbat\r\n",
         every_kind + "You smash the vicar for 3 damage!\n",
         {},
         {"braxmore: warning: the monster 'Vicar' never occurred; it does occur in another letter case, and letter "
          "case counts",
          "braxmore: warning: 1 line held a text but counted for nothing: 1 with no listed monster"}},
        {"a name counted inside a longer word",
         sword_file,
         "orc\r\nrat\r\n",
         every_kind + "You smash the sorcerer for 7 damage!\nYou swing at a porcupine\n"
                      "You swing at the orc and the sorcerer\nYou smash the pirate for 2 damage!\n",
         {},
         {"braxmore: warning: 2 lines counted for 'orc' where it stands inside a longer word, such as 'porcupine'",
          "braxmore: warning: 1 line counted for 'rat' where it stands inside a longer word, such as 'pirate'"}},
        {"numbers of more than three digits read as their last three",
         sword_file,
         "orc\r\n",
         every_kind + "You smash the orc for 1234 damage!\nYou smash the orc for 5000 damage!\n"
                      "You critically smash the orc for 1,234 damage!\nYou surprise smash the orc for 999 damage!\n",
         {},
         {"braxmore: warning: 1 line held a text but counted for nothing: 1 with no damage number read",
          "braxmore: warning: 2 hits and 1 crit had a number of more than three digits before ' damage': a weapon "
          "file reads its last three (1234 as 234; 5000 as 0, not counted); a pattern file without 'rules: classic' "
          "reads the whole number"}},
        {"one backstab of four digits",
         sword_file,
         "orc\r\n",
         every_kind + "You surprise smash the orc for 2000 damage!\n",
         {},
         {"braxmore: warning: 1 backstab had a number of more than three digits before ' damage': a weapon file "
          "reads its last three (1234 as 234; 5000 as 0, not counted); a pattern file without 'rules: classic' "
          "reads the whole number"}},
        {"colour codes with --strip-ansi: no warning",
         sword_file,
         "orc\r\n",
         every_kind + "\x1b[31mYou smash the orc for \x1b[1m9\x1b[0m damage!\nThe orc \x1b[33mgrowls.\n",
         {"--strip-ansi"},
         {}},
    };
    for (const warning_case& c : cases) {
        // A new folder for each case, so a run cannot open a file that an earlier case wrote.
        temp_folder folder;
        folder.write("SWORD.CFG", c.weapon);
        folder.write("ORCS.DAT", c.monsters);
        folder.write("FIGHT.LOG", c.capture);
        std::vector<std::string> arguments = c.options;
        // The names follow the options in the order weapon, monsters, capture. They are typed in
        // lower case, the first two without an extension; the tool finds SWORD.CFG and ORCS.DAT
        // and shows those names, as opened, in its warnings.
        for (const char* name : {"sword", "orcs", "fight.log"}) arguments.push_back(name);
        run_result result = run_command(folder, arguments);
        EXPECT_EQ(result.status, 0) << c.cause;
        // Compares the whole list, so a warning too many, one missing, or two in the wrong order
        // fails the case.
        EXPECT_EQ(lines_of(result.error_output), c.warnings) << c.cause;
        EXPECT_FALSE(result.output.empty()) << c.cause;
    }
}

// Copies the repository's own examples into the folder. The tests that use them have lines and
// counts written out, so a change to an example file must be carried over to those expectations.
void write_samples(const temp_folder& folder) {
    for (const char* name : {"SWORD.CFG", "ORCS.DAT", "FIGHT.LOG"}) {
        folder.write(name, read_source_file(std::string("examples/") + name));
    }
}

TEST(Explain, ShowsEveryLineThatHeldATextBeforeTheReport) {
    temp_folder folder;
    write_samples(folder);
    // The plain run's output is the tail that the explained run must end with.
    const std::string report = run_command(folder, {"sword", "orcs", "fight.log"}).output;
    run_result result = run_command(folder, {"--explain", "sword", "orcs", "fight.log"});
    EXPECT_EQ(result.status, 0);
    // The number after the file name is the line's place in the capture; lines that hold none of
    // the texts, such as 7 and 10 to 13, are left out. Hits, crits and backstabs show their damage
    // after the monster, the two kinds of miss have none. The file is named as typed, fight.log,
    // where a warning would name it as opened.
    const std::string explained =
        "fight.log:4: backstab 'dark avenger' 94: You surprise the nasty dark avenger and stab it for 94 damage!\n"
        "fight.log:5: miss 'dark avenger': You swing at the nasty dark avenger!\n"
        "fight.log:6: hit 'dark avenger' 14: You slash the nasty dark avenger for 14 damage!\n"
        "fight.log:8: crit 'dark avenger' 41: You critically slash the nasty dark avenger for 41 damage!\n"
        "fight.log:9: hit 'dark avenger' 11: You slash the nasty dark avenger for 11 damage!\n"
        "fight.log:14: missed backstab 'orc': You lunge at the orc but it sidesteps.\n"
        "fight.log:15: miss 'orc': You swing at the orc!\n"
        "fight.log:16: hit 'orc' 9: You slash the orc for 9 damage!\n"
        "fight.log:17: miss 'orc': You swing at the orc!\n"
        "fight.log:18: hit 'orc' 12: You slash the orc for 12 damage!\n"
        "fight.log:19: crit 'orc' 30: You critically slash the orc for 30 damage!\n"
        "fight.log:23: backstab 'goblin' 61: You surprise the goblin and stab it for 61 damage!\n"
        "fight.log:26: missed backstab 'cave bear': You lunge at the cave bear but it sidesteps.\n"
        "fight.log:27: backstab 'cave bear' 77: You surprise the cave bear and stab it for 77 damage!\n"
        "fight.log:28: hit 'cave bear' 16: You slash the cave bear for 16 damage!\n"
        "fight.log:29: hit 'cave bear' 17: You slash the cave bear for 17 damage!\n"
        "fight.log:30: miss 'cave bear': You swing at the cave bear!\n"
        "fight.log:31: crit 'cave bear' 38: You critically slash the cave bear for 38 damage!\n";
    // Equality covers two things: no explained line is missing or extra, and --explain leaves the
    // report itself unchanged.
    EXPECT_EQ(result.output, explained + report);
    // With an export the explanation goes to standard error, and the export stays as it was.
    run_result csv = run_command(folder, {"--explain", "--format=csv", "sword", "orcs", "fight.log"});
    EXPECT_EQ(csv.output, run_command(folder, {"--format=csv", "sword", "orcs", "fight.log"}).output);
    // Nothing else may stand on standard error, so this also shows that the examples raise no
    // warning.
    EXPECT_EQ(csv.error_output, explained);
}

// A capture with every outcome, long lines, colour and a byte 26, large enough for the scan to
// go parallel: the explanation and the report are the same for every thread count.
TEST(Explain, EveryReasonAndTheSameLinesForEveryThreadCount) {
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    // The troll in the capture is not listed here, which is what gives the reason 'no listed
    // monster'.
    folder.write("ORCS.DAT", "orc\r\ncave bear\r\n");
    std::string capture;
    // The filler line is 62 bytes, so 9 MiB takes some 150,000 rounds, and the block of lines to
    // explain comes in about thirty times, spread over the file. In a parallel scan those lines
    // lie far apart, yet they have to come out in the capture's order.
    for (int round = 0; capture.size() < 9 * 1024 * 1024; ++round) {
        capture += "Nothing happens for a while, and then nothing happens again.\r\n";
        if (round % 5000 != 0) continue;
        // The 600 x make a line longer than the pieces of 254 characters that long lines are cut
        // into. Two pieces use up 508 of them; the other 92 and the sentence after them fit in the
        // third, so the hit for 8 is found whole. Another count of x could put a cut inside the
        // sentence.
        capture += every_kind + "You swing at the troll\n" + "You smash the cave bear for 12 points of damage!\n" +
                   "You smash the orc.\n" + std::string(600, 'x') + " You smash the orc for 8 damage!\n" +
                   "\tYou swing at the orc\x1b[0m\n";
    }
    // The byte 26 ends the data in mid-line: the hit for 5 before it counts although no line feed
    // follows, the hit for 6 after it does not.
    folder.write("BIG.LOG", capture + "You smash the orc for 5 damage!\x1aYou smash the orc for 6 damage!\n");
    const run_result one = run_command(folder, {"--explain", "--jobs=1", "sword", "orcs", "big.log"});
    EXPECT_EQ(one.status, 0);
    for (const char* expected :
         {"big.log:2: miss 'orc': You swing at the orc\n",
          "big.log:7: not counted (no listed monster): You swing at the troll\n",
          "big.log:8: not counted (no damage number): You smash the cave bear for 12 points",
          "big.log:9: not counted (no damage marker): You smash the orc.\n", "big.log:10: hit 'orc' 8: xxxxxx",
          "big.log:11: miss 'orc': \\tYou swing at the orc\\x1b[0m\n",
          ": hit 'orc' 5: You smash the orc for 5 damage!\n"}) {
        EXPECT_NE(one.output.find(expected), std::string::npos) << expected;
    }
    // No other line of the capture has '6 damage', so finding it would mean that text after the
    // byte 26 was used.
    EXPECT_EQ(one.output.find("6 damage"), std::string::npos) << "counted after the byte 26";
    // A line out of order, or a line number that went wrong where two threads' parts meet, would
    // show as a difference here.
    EXPECT_EQ(run_command(folder, {"--explain", "--jobs=7", "sword", "orcs", "big.log"}).output, one.output);
    const std::string report = run_command(folder, {"--jobs=7", "sword", "orcs", "big.log"}).output;
    // An assertion, because a report longer than the output would make the subtraction below wrap
    // around and substr throw.
    ASSERT_GE(one.output.size(), report.size());
    EXPECT_EQ(one.output.substr(one.output.size() - report.size()), report) << "the report after the lines";
}

// Splits a CSV line of plain fields.
std::vector<std::string> fields_of(const std::string& line) {
    // A comma inside quotes would split a field too, so this suits rows whose names need no
    // quoting. An empty last field is dropped: 'a,b,' gives two fields, not three, so a loop over
    // a row must go by that row's own size.
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
    return fields;
}

// Adds up the monster rows of the sample export column by column, compares the sums with the
// tool's own totals row, then checks how JSON shows a rate that has no data.
TEST(Explain, ExportRowsAddUpToTheirTotals) {
    temp_folder folder;
    write_samples(folder);
    run_result csv = run_command(folder, {"--format=csv", "sword", "orcs", "fight.log"});
    std::vector<std::string> rows = lines_of(csv.output);
    // The header, at least one monster and the totals. On an empty list front() and back() would
    // be undefined.
    ASSERT_GE(rows.size(), 3u);
    const std::vector<std::string> header = fields_of(rows.front());
    // One sum for each header column, so the same index serves the header, the sums and the
    // totals.
    std::vector<long> sums(header.size(), 0);
    std::vector<std::string> names;
    // Starts after the header and stops before the last row, which holds the totals and would
    // double the sums.
    for (std::size_t row = 1; row + 1 < rows.size(); ++row) {
        const std::vector<std::string> fields = fields_of(rows[row]);
        names.push_back(fields[0]);
        for (std::size_t column = 1; column < fields.size(); ++column) {
            // Counts can be added across monsters, rates and averages cannot, so the columns not
            // named here keep a sum of 0.
            if (header[column] == "swings" || header[column] == "hits" || header[column] == "crits" ||
                header[column] == "whiffs" || header[column] == "backstabs" || header[column] == "missed_backstabs") {
                sums[column] += std::stol(fields[column]);
            }
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"dark avenger", "orc", "goblin", "cave bear"}))
        << "the goblin was only backstabbed, and had no row before";
    const std::vector<std::string> totals = fields_of(rows.back());
    for (std::size_t column = 1; column < header.size(); ++column) {
        // Passes over the columns that were not added, and with them a count that was 0 for each
        // monster.
        if (sums[column] != 0) {
            EXPECT_EQ(std::to_string(sums[column]), totals[column]) << header[column];
        }
    }
    // A program that reads the export by position depends on the order of its columns; this fixes
    // which one is last.
    EXPECT_EQ(header.back(), "accuracy_unavoided_high");
    run_result json = run_command(folder, {"--format=json", "sword", "orcs", "fight.log"});
    // The goblin's one event in the examples is a backstab, which does not count as a swing.
    EXPECT_NE(json.output.find("{\"monster\": \"goblin\", \"swings\": 0,"), std::string::npos) << json.output;
    // A rate over 0 swings has nothing to divide by, so its limits are null and not 0.
    EXPECT_NE(json.output.find("\"crit_rate_low\": null, \"crit_rate_high\": null"), std::string::npos);
    // These are the limits of the 95% Wilson interval for 1 crit in 4 swings, the dark avenger's
    // tally of two hits, a miss and a crit: centre 37.25, half width 32.69. The text stops at
    // 69.93639, so later digits are not fixed.
    EXPECT_NE(json.output.find("\"crit_rate_low\": 4.558606, \"crit_rate_high\": 69.93639"), std::string::npos);
}

// Runs the same files with and without --wide and derives the wide table from the narrow one, so
// most numbers need not be written out.
TEST(Explain, WideTableShowsEveryNameInFull) {
    temp_folder folder;
    const std::string long_name = "the dreadful lord of the abyss";  // 30 characters
    // The widths below take 30 as given, so a changed name fails here first, where the cause is
    // plain.
    ASSERT_EQ(long_name.size(), 30u);
    folder.write("SWORD.CFG", sword_file);
    folder.write("ORCS.DAT", "orc\r\n" + long_name + "\r\n");
    folder.write("FIGHT.LOG", every_kind + "You smash the " + long_name + " for 9 damage!\n" +
                                  "You surprise smash the " + long_name + " for 60 damage!\n");
    const std::vector<std::string> narrow = lines_of(run_command(folder, {"sword", "orcs", "fight.log"}).output);
    run_result wide = run_command(folder, {"--wide", "sword", "orcs", "fight.log"});
    EXPECT_EQ(wide.status, 0);
    const std::vector<std::string> lines = lines_of(wide.output);
    // --wide stretches lines but adds none; equal counts also keep narrow[index] in range in the
    // loop.
    ASSERT_EQ(lines.size(), narrow.size());
    // The name column grows from 9 characters to the longest name's 30, so a line of the monster
    // table gains 21.
    const std::size_t extra = 30 - 9;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        const std::string& before = narrow[index];
        if (index >= 1 && index <= 8) {  // the rules, the headers and the rows: one column wider
            ASSERT_EQ(line.size(), before.size() + extra) << line;
            EXPECT_EQ(line.substr(30), before.substr(9)) << "every other column as before: " << line;
        }
    }
    // Names are padded to 30 characters and one space parts them from the next column, hence 31.
    EXPECT_EQ(lines[5].substr(0, 31), "orc                            ");
    EXPECT_EQ(lines[6].substr(0, 31), long_name + " ");
    EXPECT_EQ(lines[7].substr(0, 31), "Totals                         ");
    // The backstab table's name column is 15 wide in the narrow form, so it gains 30 - 15 = 15.
    // The title's 14 characters, 19 spaces and 21 for the two headings make 54, the length of the
    // rule expected next.
    EXPECT_EQ(lines[11], "Backstab Info:" + std::string(4 + 30 - 15, ' ') + "Successful     Missed");
    EXPECT_EQ(lines[12], std::string(39 + 30 - 15, '-'));
    // In the narrow row the name takes 15 columns and the gap 5, so the numbers start at index 20.
    EXPECT_EQ(lines[14], long_name + "     " + narrow[14].substr(20)) << "the backstab table shows it in full too";
}

TEST(Explain, HelpListsEveryOptionWithinEightyColumns) {
    temp_folder folder;
    run_result help = run_command(folder, {"--help"});
    // The list is written out by hand, so a new option is covered once it is added here.
    for (const char* option :
         {"--format=", "--wide", "--explain", "--strip-ansi", "--jobs=", "-h, --help", "-V, --version"}) {
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    }
    for (const std::string& line : lines_of(help.output)) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace braxmore::e2e
