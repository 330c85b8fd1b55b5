// End-to-end: pattern files in place of the weapon and monster files. Their reports, their
// faults (one line naming the file and line, status 99, nothing on standard output), then rules
// within one capture only, and the sample weapon file said as patterns giving the same report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

// Every test here drives the tool by its arguments alone: the typed input is empty, so a run that
// fell back to asking for file names would find no answers. Standard output is captured apart from
// standard error, which lets a test say exactly which of the two a line belongs on.
run_result run_command(const temp_folder& folder, const std::vector<std::string>& arguments) {
    return run_tool(folder, "", output_to::capture, arguments);
}

// The copies keep their bare names and the tool is given those names, so the expected messages say
// 'AXE.LOG:2' with no folder in front. The list must hold every file the command line will name,
// since the temporary folder has nothing else in it.
void copy_examples(const temp_folder& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) folder.write(name, read_source_file("examples/" + name));
}

const std::string table_head =
    "This Accuracy Determination done by Kestrin's 'BRAXMORE.EXE' program\n"
    "-------------------------------------------------------------------------------\n"
    "Monster   Total Total Total Total Max Min Max Min Max Min Avg Avg Avg Crit Accy\n"
    "          Swing  Hits Crits Whiff  BS  BS Crt Crt Hit Hit  BS Crt Hit Rate Rate\n"
    "-------------------------------------------------------------------------------\n";
// Begins with a rule of 79 dashes, the width of the plain table. A test whose table is wider drops
// that first line with substr(find('\n') + 1) and puts a rule of its own width before the two
// formula lines.
const std::string table_foot =
    "-------------------------------------------------------------------------------\n"
    "Formula for Accy Rate: ((Total Hits + Total Crits) / Total Swings) * 100\n"
    "Formula for Crit Rate: (Total Crits / Total Swings) * 100 )\n";

// Vicar has 3 hits in 5 swings, so 60.0; verger has 1 in 2, so 50.0. The totals are worked out
// from the events and not from the two rows: 4 of 7 is 57.1, and the average hit is (3 * 8 + 1204)
// / 4 = 307, where the mean of the rows' averages would be 606.
TEST(Patterns, TwoPhrasingsOfEachOutcomeCountAlike) {
    temp_folder folder;
    copy_examples(folder, {"spear.pat", "SPEAR.LOG"});
    const run_result result = run_command(folder, {"spear.pat", "SPEAR.LOG"});
    // A pattern file's table widens each column to what it holds.
    const std::string rule(82, '-');
    // The 82 dashes are the usual 79 plus three: 1204 has four digits, and it stands in the
    // highest, lowest and average hit columns, each of which grows from three places to four. The
    // other columns keep their width.
    EXPECT_EQ(result.output,
              "This Accuracy Determination done by Kestrin's 'BRAXMORE.EXE' program\n" + rule +
                  "\n"
                  "Monster   Total Total Total Total Max Min Max Min  Max  Min Avg Avg  Avg Crit Accy\n"
                  "          Swing  Hits Crits Whiff  BS  BS Crt Crt  Hit  Hit  BS Crt  Hit Rate Rate\n" +
                  rule +
                  "\n"
                  "vicar         5     3     0     2   0   0   0   0   12    3   0   0    8  0.0 60.0\n"
                  "verger        2     1     0     1   0   0   0   0 1204 1204   0   0 1204  0.0 50.0\n"
                  "Totals        7     4     0     3   0   0   0   0 1204    3   0   0  307  0.0 57.1\n" +
                  rule + "\n" + table_foot.substr(table_foot.find('\n') + 1));
    EXPECT_EQ(result.error_output, "");
    EXPECT_EQ(result.status, 0);
}

TEST(Patterns, ACritToldOnTheNextLineTurnsTheHit) {
    temp_folder folder;
    copy_examples(folder, {"axe.pat", "AXE.LOG"});
    // The whole text must be the same for each thread count, with the explained lines in capture
    // order and the 'turns line' numbers counted from the start of the file.
    for (const char* jobs : {"--jobs=1", "--jobs=2", "--jobs=7"}) {
        const run_result result = run_command(folder, {jobs, "--explain", "axe.pat", "AXE.LOG"});
        // With the table format the explanation goes to standard output, ahead of the report. The
        // rule is 93 dashes: the name column grows from 9 to the 22 characters of 'muscular
        // mountain lion', and 100.0 takes one place more than the accuracy column had, so 79 + 13
        // + 1.
        EXPECT_EQ(
            result.output,
            "AXE.LOG:2: hit 'muscular mountain lion' (axe.pat:1): You slash into a muscular mountain lion with "
            "a dwarven battleaxe.\n"
            "AXE.LOG:3: crit 'muscular mountain lion' (axe.pat:3, turns line 2): You have scored a STAGGERING "
            "CRITICAL hit!\n"
            "AXE.LOG:4: hit 'muscular mountain lion' (axe.pat:2): You swing a dwarven battleaxe at a muscular "
            "mountain lion with all your might.\n"
            "AXE.LOG:6: hit 'muscular mountain lion' (axe.pat:1): You slash into a muscular mountain lion with "
            "a dwarven battleaxe.\n"
            "AXE.LOG:7: crit 'muscular mountain lion' (axe.pat:3, turns line 6): You have scored a CRITICAL "
            "hit!\n"
            "AXE.LOG:10: hit 'Mhun bodyguard' (axe.pat:2): You swing a dwarven battleaxe at the Mhun bodyguard "
            "with all your might.\n"
            "AXE.LOG:11: hit 'Mhun bodyguard' (axe.pat:1): You slash into the Mhun bodyguard with a dwarven "
            "battleaxe.\n"
            "AXE.LOG:12: crit 'Mhun bodyguard' (axe.pat:3, turns line 11): You have scored a CRITICAL hit!\n"
            "AXE.LOG:13: not counted (no listed monster) (axe.pat:1): You slash into a rabbit with a dwarven "
            "battleaxe.\n"
            "This Accuracy Determination done by Kestrin's 'BRAXMORE.EXE' program\n" +
                std::string(93, '-') +
                "\n"
                "Monster                Total Total Total Total Max Min Max Min Max Min Avg Avg Avg Crit  Accy\n"
                "                       Swing  Hits Crits Whiff  BS  BS Crt Crt Hit Hit  BS Crt Hit Rate  Rate\n" +
                std::string(93, '-') +
                "\n"
                "muscular mountain lion     3     1     2     0   0   0   0   0   0   0   0   0   0 66.7 100.0\n"
                "Mhun bodyguard             2     1     1     0   0   0   0   0   0   0   0   0   0 50.0 100.0\n"
                "Totals                     5     2     3     0   0   0   0   0   0   0   0   0   0 60.0 100.0\n" +
                std::string(93, '-') + "\n" + table_foot.substr(table_foot.find('\n') + 1))
            << jobs;
        EXPECT_EQ(result.error_output,
                  "braxmore: warning: 1 line matched a rule but counted for nothing: no listed monster was in its "
                  "monster text\n")
            << jobs;
        EXPECT_EQ(result.status, 0) << jobs;
    }
}

// The pattern run is not given ORCS.DAT, so SWORD.PAT has to do the work of both the weapon and
// the monster file.
TEST(Patterns, TheSampleWeaponFileSaidAsPatternsGivesTheSameReport) {
    temp_folder folder;
    copy_examples(folder, {"SWORD.CFG", "ORCS.DAT", "SWORD.PAT", "FIGHT.LOG"});
    // JSON is not among the formats compared: its report names the pattern file and the rules, so
    // it differs by the way the run was set up even where the counts agree.
    for (const char* format : {"--format=table", "--format=csv", "--wide"}) {
        const run_result weapon = run_command(folder, {format, "SWORD", "ORCS", "FIGHT.LOG"});
        const run_result patterns = run_command(folder, {format, "SWORD.PAT", "FIGHT.LOG"});
        // The expected text is the weapon run's own output, so a change to the layout that both
        // runs share needs no edit here, while a change to only one of them fails.
        EXPECT_EQ(patterns.output, weapon.output) << format;
        EXPECT_EQ(patterns.error_output, "") << format;
        EXPECT_EQ(patterns.status, 0) << format;
    }
}

TEST(Patterns, JsonNamesTheRulesAndThePatternFile) {
    temp_folder folder;
    folder.write("w.pat", "hit: You hit {monster} for {damage}.\nthen crit: {*}Critical!\n");
    folder.write("c.log", "You hit the rat for 5.\nCritical!\nYou hit the rat.\n");
    const run_result result = run_command(folder, {"--format=json", "w.pat", "c.log"});
    // Compares everything ahead of the "monsters" key exactly, so a new key in that part, or
    // another order or spacing, has to be entered here too.
    EXPECT_EQ(result.output.substr(0, result.output.find("  \"monsters\"")),
              "{\n  \"weapon\": {\"rules\": [{\"line\": 1, \"then\": false, \"kind\": \"hit\", \"template\": \"You hit "
              "{monster} for {damage}.\"}, {\"line\": 2, \"then\": true, \"kind\": \"crit\", \"template\": "
              "\"{*}Critical!\"}]},\n  \"files\": {\"patterns\": \"w.pat\", \"captures\": [\"c.log\"]},\n");
    EXPECT_NE(result.output.find("{\"monster\": \"the rat\", \"swings\": 1, \"hits\": 0, \"crits\": 1"),
              std::string::npos);
    EXPECT_EQ(result.status, 0);
}

TEST(Patterns, AThenRuleTurnsNothingInTheNextCapture) {
    temp_folder folder;
    folder.write("w.pat", "hit: You slash {monster}.\nthen crit: CRITICAL\n");
    folder.write("one.log", "You slash rat.");
    folder.write("two.log", "CRITICAL\nYou slash rat.\nCRITICAL\n");
    for (const char* jobs : {"--jobs=1", "--jobs=4"}) {
        const run_result result = run_command(folder, {jobs, "--format=csv", "w.pat", "one.log", "two.log"});
        EXPECT_NE(result.output.find("\nrat,2,1,1,0,"), std::string::npos) << jobs << result.output;
        EXPECT_EQ(result.error_output, "") << jobs;
    }
}

// Each capture's rows come in the order its names first appear and end with its Totals. The rows
// for all captures follow with an empty file field; there rat is one row, and orc comes after bat
// because it is first met in the second file.
TEST(Patterns, EachCaptureNamesItsOwnRowsByFile) {
    temp_folder folder;
    folder.write("w.pat", "miss: You miss {monster}.\n");
    folder.write("one.log", "You miss rat.\nYou miss bat.\n");
    folder.write("two.log", "You miss orc.\nYou miss rat.\n");
    const run_result result = run_command(folder, {"--by-file", "--format=csv", "w.pat", "one.log", "two.log"});
    const std::string rows = result.output.substr(result.output.find('\n') + 1);
    std::vector<std::string> starts;
    for (std::size_t at = 0; at < rows.size(); at = rows.find('\n', at) + 1) {
        // Keeps the first two fields: the search for the second comma starts just past the first.
        // In a row for all captures the first comma is the row's first character, which gives
        // ',rat'.
        starts.push_back(rows.substr(at, rows.find(',', rows.find(',', at) + 1) - at));
        // When no newline is left, find returns npos and the + 1 in the loop's step wraps round to
        // 0, so the walk would start again from the first row without end.
        if (rows.find('\n', at) == std::string::npos) break;
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"one.log,rat", "one.log,bat", "one.log,Totals", "two.log,orc",
                                                "two.log,rat", "two.log,Totals", ",rat", ",bat", ",orc", ",Totals"}));
}

TEST(Patterns, ExplainSaysALongLineWasMatchedOnItsStart) {
    temp_folder folder;
    folder.write("w.pat", "miss: You miss {monster}.\n");
    folder.write("c.log", "You miss rat." + std::string(70000, ' ') + "\nYou miss orc.\n");
    const run_result result = run_command(folder, {"--explain", "--format=csv", "w.pat", "c.log"});
    // With CSV the explanation goes to standard error, not into the report. 77 is the length of
    // the expected text, which stops just before the full stop and the long run of spaces.
    EXPECT_EQ(result.error_output.substr(0, 77),
              "c.log:1: miss 'rat' (w.pat:1, matched on its first 65536 bytes): You miss rat");
    EXPECT_NE(result.error_output.find("\nc.log:2: miss 'orc' (w.pat:1): You miss orc.\n"), std::string::npos);
    EXPECT_EQ(result.status, 0);
}

// The names run from m0 to m1002. The first 1000, up to m999, get rows; m1000, m1001 and m1002 get
// none, but their three misses still count, so Totals says 1003 swings and not 1000.
TEST(Patterns, NamesPastTheLastRowAreWarnedOfAndCountInTheTotals) {
    temp_folder folder;
    folder.write("w.pat", "miss: You miss {monster}.\n");
    std::string capture;
    for (int name = 0; name < 1003; ++name) capture += "You miss m" + std::to_string(name) + ".\n";
    folder.write("c.log", capture);
    const run_result result = run_command(folder, {"--format=csv", "w.pat", "c.log"});
    EXPECT_EQ(result.error_output,
              "braxmore: warning: more than 1000 monster names: 3 events of further names are in the totals only\n");
    EXPECT_NE(result.output.find("\nm999,1,0,0,1,"), std::string::npos);
    EXPECT_EQ(result.output.find("\nm1000,"), std::string::npos);
    EXPECT_NE(result.output.find("\nTotals,1003,0,0,1003,"), std::string::npos);
    EXPECT_EQ(result.status, 0);
}

TEST(Patterns, StandardInputAndColourAreReadAsWithAWeaponFile) {
    temp_folder folder;
    folder.write("w.pat", "hit: You hit {monster} for {damage}.\nthen crit: CRIT\n");
    launch_options options;
    // The colour codes stand before the text, around the name and around CRIT, and the lines end
    // in CR LF. Any code left in would become part of the monster's name or keep the rule from
    // fitting. The turned hit takes its 5 along: the crit columns say 5,5 and the backstab columns
    // are empty.
    folder.write("in.log", "\x1b[1mYou hit \x1b[31mrat\x1b[0m for 5.\r\n\x1b[33mCRIT\x1b[0m\r\n");
    options.input_file = folder.path + "/in.log";
    const run_result result =
        run_tool(folder, "", output_to::capture, {"--strip-ansi", "--format=csv", "w.pat", "-"}, options);
    EXPECT_NE(result.output.find("\nrat,1,0,1,0,,,5,5,"), std::string::npos) << result.output;
    EXPECT_EQ(result.error_output, "");
    EXPECT_EQ(result.status, 0);
}

struct fault_case {
    const char* fault;
    std::string file;
    std::string message;  // after "braxmore: w.pat:"
};

TEST(Patterns, EachFaultIsOneLineNamingFileAndLine) {
    const fault_case cases[] = {
        {"unknown kind", "hit: a {monster}\n\nsmash: b {monster}\n",
         "3: unknown kind 'smash' (miss, avoid, hit, crit, backstab, missed-backstab or a kind declared with 'kind:')"},
        {"not a rule", "hit: a {monster}\nYou hit {monster}\n",
         "2: not a rule: a line is 'KIND: TEMPLATE', 'then KIND: TEMPLATE', 'monster: NAME', a # comment or blank"},
        {"unknown placeholder", "hit: You hit {name}.\n",
         "1: unknown placeholder '{name}' ({monster}, {damage} or {*}; {{ and }} for a brace)"},
        {"unclosed brace", "hit: You hit {monster\n", "1: a '{' without its '}' ({{ stands for one brace)"},
        {"lone closing brace", "hit: You} hit {monster}\n", "1: a '}' without its '{' (}} stands for one brace)"},
        {"two monsters", "hit: {monster} hits {monster}\n", "1: {monster} stands twice in the template"},
        {"damage in a miss", "hit: a {monster}\nmiss: You miss {monster} by {damage}\n",
         "2: a miss rule cannot take {damage}"},
        {"damage in a missed backstab", "hit: a {monster}\nmissed-backstab: {monster} {damage}\n",
         "2: a missed-backstab rule cannot take {damage}"},
        {"no literal", "hit: {monster}{damage}\n", "1: the template has no literal text to look for"},
        {"only then rules", "then crit: CRITICAL\n",
         "1: no rule without 'then' (a then rule only turns the event of the line before)"},
        {"no monster without a list", "hit: You hit {monster}\nmiss: You miss\n",
         "2: the rule has no {monster}, and there are no 'monster:' lines to look for names in"},
        {"too many monsters",
         [] {
             std::string file = "miss: You miss\n";
             for (int name = 0; name < 51; ++name) file += "monster: m" + std::to_string(name) + "\n";
             return file;
         }(),
         "52: more than 50 'monster:' lines"},
        // "rules: classic": where it stands, what it takes.
        {"after a rule", "miss: a\nrules: classic\nmonster: orc\n", "2: 'rules:' must come before the first rule"},
        {"after a monster line", "monster: orc\nrules: classic\nmiss: a\n",
         "2: 'rules:' must come before the first rule"},
        {"unknown value", "rules: modern\nmiss: a {monster}\n", "1: unknown rules 'modern' (classic)"},
        {"twice", "rules: classic\nrules: classic\nmiss: a\nmonster: orc\n", "2: 'rules:' is given twice"},
        {"a {monster}", "rules: classic\nhit: You hit {monster}\nmonster: orc\n",
         "2: under 'rules: classic' the monster is the first listed name in the line: no {monster}"},
        {"no monster lines", "# a comment\nrules: classic\nhit: a\n", "2: 'rules: classic' needs 'monster:' lines"},
    };
    for (const fault_case& c : cases) {
        temp_folder folder;
        folder.write("w.pat", c.file);
        // The capture exists and can be read, so the pattern file is the one thing that can fail
        // the run.
        folder.write("c.log", "You miss\n");
        const run_result result = run_command(folder, {"w.pat", "c.log"});
        EXPECT_EQ(result.error_output, "braxmore: w.pat:" + c.message + "\n") << c.fault;
        EXPECT_EQ(result.output, "") << c.fault;
        EXPECT_EQ(result.status, 99) << c.fault;
    }
}

// What only rules can say under "rules: classic": an order of its own, a kind twice, {damage}, a
// then rule (the next piece), a text past 79 characters, an empty text; counted as a weapon file
// counts, its warnings naming the file's lines.
TEST(Patterns, ClassicRulesTakeWhatAWeaponFileCannotSay) {
    temp_folder folder;
    // 80 characters, one more than the 79 a weapon file's text can have.
    const std::string long_text(80, 'a');
    folder.write("w.pat",
                 "rules: classic\ncrit: You hit hard\nhit: You hit for {damage} points\nhit: You slash\n"
                 "then crit: A critical strike!\nhit: " +
                     long_text + "\nbackstab: You stab\nmiss:\nmonster: orc\n");
    folder.write("c.log",
                 "You hit hard the orc for 5 damage\n"  // the crit rule comes first
                 "You hit for 1,234 points the orc\n"   // {damage}: the whole number
                 "You slash the orc for 7 damage\n"     // turned into a crit by the next line
                 "A critical strike!\n" +
                     long_text + " the orc for 3 damage\n");
    const run_result result = run_command(folder, {"--format=csv", "w.pat", "c.log"});
    EXPECT_EQ(result.output.substr(result.output.find("\r\n") + 2),
              "orc,4,2,2,0,,,7,5,1234,3,,6,618.5,50,100,0,0,15.003571,84.99643,51.01,100,1249,0,100,51.01,100\r\n"
              "Totals,4,2,2,0,,,7,5,1234,3,,6,618.5,50,100,0,0,15.003571,84.99643,51.01,100,1249,0,100,51.01,100\r\n");
    EXPECT_EQ(result.error_output,
              "braxmore: warning: 'w.pat', line 8: the miss text is empty, so it occurs in every line\n"
              "braxmore: warning: 'w.pat', line 7: the backstab text 'You stab' never occurred\n");
    EXPECT_EQ(result.status, 0);
    const run_result explained = run_command(folder, {"--explain", "w.pat", "c.log"});
    EXPECT_EQ(explained.output.substr(0, explained.output.find("This Accuracy")),
              "c.log:1: crit 'orc' 5 (w.pat:2): You hit hard the orc for 5 damage\n"
              "c.log:2: hit 'orc' 1234 (w.pat:3): You hit for 1,234 points the orc\n"
              "c.log:3: hit 'orc' 7 (w.pat:4): You slash the orc for 7 damage\n"
              "c.log:4: crit 'orc' 7 (w.pat:5, turns line 3): A critical strike!\n"
              "c.log:5: hit 'orc' 3 (w.pat:6): " +
                  long_text + " the orc for 3 damage\n");
}

// Under "rules: classic" a miss line that holds " damage!" counts as a hit, as with a weapon file:
// then it is no longer the avoided miss or the file's own kind of miss its rule says.
TEST(Patterns, AClassicMissTakenForAHitIsNeitherAvoidedNorOfItsRulesKind) {
    temp_folder folder;
    folder.write("w.pat",
                 "rules: classic\nkind: parry as avoid\nparry: parries\navoid: dodges\nmiss: You miss\n"
                 "monster: orc\n");
    folder.write("c.log",
                 "The orc parries your blow.\n"
                 "The orc parries, you hit for 4 damage!\n"
                 "The orc dodges, you hit for 6 damage!\n"
                 "You miss the orc, yet hit for 8 damage!\n"
                 "The orc dodges.\n");
    const run_result result = run_command(folder, {"--explain", "--format=csv", "w.pat", "c.log"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error_output,
              "c.log:1: parry 'orc' (w.pat:3): The orc parries your blow.\n"
              "c.log:2: hit 'orc' 4 (w.pat:3): The orc parries, you hit for 4 damage!\n"
              "c.log:3: hit 'orc' 6 (w.pat:4): The orc dodges, you hit for 6 damage!\n"
              "c.log:4: hit 'orc' 8 (w.pat:5): You miss the orc, yet hit for 8 damage!\n"
              "c.log:5: avoid 'orc' (w.pat:4): The orc dodges.\n");
    // Five swings, three hits, two avoided misses; one parry.
    const std::string orc = result.output.substr(result.output.find("\r\norc,") + 2);
    EXPECT_TRUE(orc.starts_with("orc,5,3,0,2,")) << orc;
    EXPECT_NE(orc.find(",18,2,"), std::string::npos) << orc;              // damage 18, avoided 2
    EXPECT_TRUE(orc.substr(0, orc.find("\r\n")).ends_with(",1")) << orc;  // kind_parry
}

// A then rule under "rules: classic" turns the next piece also where a chunk of the parallel
// scan begins: the report of every thread count is the one-thread report.
TEST(Patterns, ClassicThenRulesAcrossChunkBorders) {
    temp_folder folder;
    folder.write("w.pat",
                 "rules: classic\nhit: You hit\nthen crit: A critical strike!\nmiss: You miss\nmonster: orc\n");
    std::string capture;
    // Lines go in threes: a hit, then a crit text or a miss, then the long line. The crit text
    // comes where the number leaves 1 on division by 3 and 0 by 7, so at 7, 28, 49 and so on,
    // right after a hit it can turn. The changing damage makes a hit that is lost or turned
    // wrongly show in the sums as well as in the counts.
    for (int line = 0; capture.size() < 10 * 1024 * 1024; ++line) {
        capture += line % 3 == 0   ? "You hit the orc for " + std::to_string(line % 90 + 1) + " damage\n"
                   : line % 3 == 1 ? (line % 7 == 0 ? "A critical strike!\n" : "You miss the orc\n")
                                   : std::string(300, 'x') + "\n";  // a line of two pieces
    }
    folder.write("c.log", capture);
    const run_result one = run_command(folder, {"--format=csv", "--jobs=1", "w.pat", "c.log"});
    // Stops the test here if the reference run failed: two runs that fail alike have equal output,
    // and the comparisons below would then prove nothing.
    ASSERT_EQ(one.status, 0);
    EXPECT_NE(one.output.find("\r\norc,"), std::string::npos);
    for (const char* jobs : {"--jobs=2", "--jobs=7"}) {
        const run_result many = run_command(folder, {"--format=csv", jobs, "w.pat", "c.log"});
        EXPECT_EQ(many.output, one.output) << jobs;
    }
}

// No capture is ever written, so in the first run both files are missing and the pattern file is
// the one reported. A file that cannot be opened ends with 99, a command line with too few names
// with 2.
TEST(Patterns, AMissingPatternFileOrCaptureIsSaid) {
    temp_folder folder;
    folder.write("w.pat", "miss: You miss {monster}\n");
    run_result result = run_command(folder, {"nope.PAT", "c.log"});
    EXPECT_EQ(result.error_output, "braxmore: cannot open pattern file 'nope.PAT': No such file or directory\n");
    EXPECT_EQ(result.status, 99);
    result = run_command(folder, {"w.pat"});
    EXPECT_EQ(result.error_output,
              "braxmore: a pattern file and at least one capture file are needed; try 'braxmore --help'\n");
    EXPECT_EQ(result.status, 2);
    result = run_command(folder, {"w.pat", "c.log"});
    EXPECT_EQ(result.error_output, "braxmore: cannot open capture file 'c.log': No such file or directory\n");
    EXPECT_EQ(result.status, 99);
}

TEST(Patterns, RulesThatNeverMatchAreWarnedOf) {
    temp_folder folder;
    folder.write("w.pat", "hit: You hit {monster}.\n# a comment\nmiss: You miss {monster}.\nthen crit: CRIT\n");
    folder.write("c.log", "You hit rat.\n");
    const run_result result = run_command(folder, {"w.pat", "c.log"});
    EXPECT_EQ(result.error_output,
              "braxmore: warning: 'w.pat', line 3: the rule never matched\n"
              "braxmore: warning: 'w.pat', line 4: the rule never matched\n");
    EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace braxmore::e2e
