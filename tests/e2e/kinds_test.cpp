// End-to-end: a pattern file's own kinds of outcome ("kind: parry as avoid") and the avoid class:
// counted under their class in every column of old, on their own in the kind table and columns,
// and in both accuracy figures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

run_result run_command(const temp_folder& folder, const std::vector<std::string>& arguments) {
    return run_tool(folder, "", output_to::capture, arguments);
}

const std::string sword_rules =
    "# a sword against two kinds of guard\n"
    "kind: parry as avoid\n"
    "kind: glancing as hit\n"
    "kind: lucky-crit as crit\n"
    "kind: riposte as miss\n"
    "hit: You hit {monster} for {damage} damage.\n"
    "glancing: You graze {monster} for {damage} damage.\n"
    "lucky-crit: You luckily crush {monster} for {damage} damage!\n"
    "crit: You crush {monster} for {damage} damage!\n"
    "avoid: {monster} dodges your blow.\n"
    "parry: {monster} parries your blow.\n"
    "miss: You miss {monster}.\n";

// The orc takes seven swings: hits of 10 and 8, a graze of 3, a dodge, a parry, a miss and a lucky
// crit of 30. The rat takes a hit of 5 and a parry. No line is a plain crit, which is what leaves
// one rule unmatched.
const std::string sword_fight =
    "You hit orc for 10 damage.\n"
    "You graze orc for 3 damage.\n"
    "You hit orc for 8 damage.\n"
    "orc dodges your blow.\n"
    "orc parries your blow.\n"
    "You miss orc.\n"
    "You luckily crush orc for 30 damage!\n"
    "You hit rat for 5 damage.\n"
    "rat parries your blow.\n";

// The name w.pat appears in the expected messages, so it cannot be changed here alone.
void write_fight(const temp_folder& folder) {
    folder.write("w.pat", sword_rules);
    folder.write("fight.log", sword_fight);
}

// Both are warnings only: the runs that give them still exit with 0 and print their full report.
const std::string expected_warnings =
    "braxmore: warning: 'w.pat', line 5: kind 'riposte' is declared but no rule uses it\n"
    "braxmore: warning: 'w.pat', line 9: the rule never matched\n";

TEST(Kinds, CountUnderTheirClassAndInTheirOwnTable) {
    temp_folder folder;
    write_fight(folder);
    const run_result result = run_command(folder, {"w.pat", "fight.log"});
    EXPECT_EQ(result.status, 0);
    // The orc's 3 hits include the graze, and its 3 whiffs are the dodge, the parry and the miss.
    // Accuracy is (3 + 1) / 7 = 57.1 and the average hit (10 + 3 + 8) / 3 = 7. The dodge has no
    // column in the kind table, since avoid is a built-in class and not a declared kind.
    EXPECT_EQ(result.output,
              "This Accuracy Determination done by Kestrin's 'BRAXMORE.EXE' program\n"
              "-------------------------------------------------------------------------------\n"
              "Monster   Total Total Total Total Max Min Max Min Max Min Avg Avg Avg Crit Accy\n"
              "          Swing  Hits Crits Whiff  BS  BS Crt Crt Hit Hit  BS Crt Hit Rate Rate\n"
              "-------------------------------------------------------------------------------\n"
              "orc           7     3     1     3   0   0  30  30  10   3   0  30   7 14.3 57.1\n"
              "rat           2     1     0     1   0   0   0   0   5   5   0   0   5  0.0 50.0\n"
              "Totals        9     4     1     4   0   0  30  30  10   3   0  30   6 11.1 55.6\n"
              "-------------------------------------------------------------------------------\n"
              "Formula for Accy Rate: ((Total Hits + Total Crits) / Total Swings) * 100\n"
              "Formula for Crit Rate: (Total Crits / Total Swings) * 100 )\n"
              "Kind counts:\n"
              "Monster   parry glancing lucky-crit riposte\n"
              "orc           1        1          1       0\n"
              "rat           1        0          0       0\n"
              "Totals        2        1          1       0\n");
    EXPECT_EQ(result.error_output, expected_warnings);
}

// Avoided swings are swings and whiffs; the unavoided accuracy leaves them out: 4 of 5 at the orc,
// Wilson bounds 37.55 and 96.38 (z = 1.96).
TEST(Kinds, CsvGivesAvoidedTheUnavoidedAccuracyAndEachKindsColumns) {
    temp_folder folder;
    write_fight(folder);
    const run_result result = run_command(folder, {"--format=csv", "w.pat", "fight.log"});
    EXPECT_EQ(result.status, 0);
    // A kind of class hit or crit has four columns here (count, min, max, avg), one of class miss
    // or avoid just its count. In the totals 3 of 9 swings were avoided, so the unavoided accuracy
    // is 5 of 6, or 83.33. Damage is 26 from hits plus 30 from the crit. Extremes without a value
    // are empty, where the text table prints 0.
    EXPECT_EQ(
        result.output,
        "monster,swings,hits,crits,whiffs,max_bs,min_bs,max_crit,min_crit,max_hit,min_hit,avg_bs,avg_crit,"
        "avg_hit,crit_rate,accuracy_rate,backstabs,missed_backstabs,crit_rate_low,crit_rate_high,accuracy_rate_"
        "low,accuracy_rate_high,damage,avoided,accuracy_unavoided,accuracy_unavoided_low,accuracy_unavoided_high,kind_"
        "parry,kind_glancing,kind_glancing_min,kind_glancing_max,kind_glancing_avg,kind_lucky-crit,kind_lucky-"
        "crit_min,kind_lucky-crit_max,kind_lucky-crit_avg,kind_riposte\r\n"
        "orc,7,3,1,3,,,30,30,10,3,,30,7,14.285714285714286,57.142857142857146,0,0,2.567895594897479,51."
        "313450331903,25.04542304090258,84.17830777373732,51,2,80,37.55282641185388,96.37768390302125,1,1,3,3,3,1,"
        "30,30,30,0\r\n"
        "rat,2,1,0,1,,,,,5,5,,,5,0,50,0,0,0,65.76280471103807,9.452865480086615,90.54713451991339,5,1,100,20."
        "654329147389294,100,1,0,,,,0,,,,0\r\n"
        "Totals,9,4,1,4,,,30,30,10,3,,30,6.5,11.11111111111111,55.55555555555556,0,0,1.9890371327130536,43."
        "50062147680601,26.66473457440297,81.1224570528086,56,3,83.33333333333333,43.649056343635394,96."
        "99474141282697,2,1,3,3,3,1,30,30,30,0\r\n");
}

TEST(Kinds, JsonGivesAKindsObjectInEachRowAndTheRulesTheirKind) {
    temp_folder folder;
    write_fight(folder);
    const run_result result = run_command(folder, {"--format=json", "w.pat", "fight.log"});
    EXPECT_EQ(result.status, 0);
    const std::string& out = result.output;
    // "line" is the rule's line in w.pat, and "kind" holds the declared name, or the class for a
    // built-in rule such as avoid's.
    EXPECT_NE(out.find("{\"line\": 7, \"then\": false, \"kind\": \"glancing\", \"template\": "), std::string::npos);
    EXPECT_NE(out.find("{\"line\": 10, \"then\": false, \"kind\": \"avoid\", \"template\": "), std::string::npos);
    // The orc's row: the dodge and the parry make 2 avoided, and 4 of the other 5 swings landed.
    // The kinds come in the order of their declarations, and those that take no damage carry a
    // count alone.
    EXPECT_NE(out.find("\"avoided\": 2, \"accuracy_unavoided\": 80, \"accuracy_unavoided_low\": 37.55282641185388, "
                       "\"accuracy_unavoided_high\": 96.37768390302125, \"kinds\": {\"parry\": {\"count\": 1}, "
                       "\"glancing\": {\"count\": 1, \"min\": 3, \"max\": 3, \"avg\": 3}, \"lucky-crit\": {\"count\": "
                       "1, \"min\": 30, \"max\": 30, \"avg\": 30}, \"riposte\": {\"count\": 0}}}"),
              std::string::npos)
        << out;
    // JSON writes null where the CSV leaves the field empty.
    EXPECT_NE(out.find("\"glancing\": {\"count\": 0, \"min\": null, \"max\": null, \"avg\": null}"), std::string::npos)
        << "the rat's: no number, so no extremes";
}

// Every swing avoided: the unavoided accuracy and its bounds are empty, not 0.
TEST(Kinds, UnavoidedAccuracyIsEmptyWhenEverySwingWasAvoided) {
    temp_folder folder;
    folder.write("w.pat", "hit: You hit {monster}.\navoid: {monster} dodges.\n");
    folder.write("fight.log", "orc dodges.\norc dodges.\n");
    // Leaving out both avoided swings leaves 0 to divide by, hence the three empty fields at the
    // end of the row. The plain accuracy is still 0 of 2, with an upper bound of 65.76. With no
    // declared kind, no kind columns follow.
    const run_result result = run_command(folder, {"--format=csv", "w.pat", "fight.log"});
    EXPECT_NE(result.output.find("\r\norc,2,0,0,2,,,,,,,,,,0,0,0,0,0,65.76280471103807,0,65.76280471103807,0,2,,,\r\n"),
              std::string::npos)
        << result.output;
}

// Kinds past 79 columns go on in a second table of the same form; --wide widens the names only.
TEST(Kinds, KindsThatDoNotFitGoOnInASecondTable) {
    temp_folder folder;
    std::string rules = "hit: You hit {monster}.\n";
    std::string fight = "You hit a very long monster name indeed.\n";
    // Each kind has its own rule and matches once, so every kind column of the monster's row holds
    // 1.
    for (int kind = 1; kind <= 7; ++kind) {
        const std::string name = "kind-number-" + std::to_string(kind);
        rules += "kind: " + name + " as miss\n" + name + ": " + name + " at {monster}.\n";
        fight += name + " at a very long monster name indeed.\n";
    }
    folder.write("w.pat", rules);
    folder.write("fight.log", fight);
    const run_result result = run_command(folder, {"--wide", "w.pat", "fight.log"});
    const std::string heading = "Monster" + std::string(24, ' ');  // as wide as the longest name
    const std::string row = "a very long monster name indeed";
    const std::string one = std::string(13, ' ') + "1";
    // The name takes 31 characters and each kind column 14, a space and 13 letters. Three kinds
    // make 31 + 42 = 73 columns and a fourth would make 87, past 79. The seven kinds are thus
    // split 1 to 3, 4 to 6, and 7 alone; the first and last tables are checked.
    EXPECT_NE(result.output.find("Kind counts:\n" + heading + " kind-number-1 kind-number-2 kind-number-3\n" + row +
                                 one + one + one + "\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("Kind counts:\n" + heading + " kind-number-7\n" + row + one + "\n" + "Totals" +
                                 std::string(25, ' ') + one + "\n"),
              std::string::npos)
        << result.output;
}

// `message` starts with the line number in w.pat, as the test puts only the program and file name
// before it. `fault` merely labels a failed check.
struct kind_fault {
    const char* fault;
    std::string rules;
    std::string message;
};

// Kinds are tallied apart from the rows: merging the chunks of a large capture, the rows of two
// attacks into one view, and names past the last row must carry them as the rows' other counts.
TEST(Kinds, AddUpTheSameOnEveryThreadInEveryViewAndPastTheLastRow) {
    temp_folder folder;
    // The sword's rules fall under the attack blade, and the kick alone under boot, so each orc
    // appears in the views of two attacks.
    folder.write("w.pat",
                 "attack: blade\n" + sword_rules + "attack: boot\nhit: You kick {monster} for {damage} damage.\n");
    std::string capture;
    constexpr int fights = 40000;  // past 8 MiB, which is scanned in chunks on several threads
    for (int at = 0; at < fights; ++at) {
        // 40000 fights over 1100 names give orc0 to orc399 37 fights each and the others 36.
        const std::string orc = "orc" + std::to_string(at % 1100);  // more names than rows
        std::string fight = sword_fight + "You kick orc for 2 damage.\n";
        // The search goes on one character after each match, because the replacement itself begins
        // with "orc" and would otherwise be found again for ever.
        for (std::size_t place = fight.find("orc"); place != std::string::npos; place = fight.find("orc", place + 1)) {
            fight.replace(place, 3, orc);
        }
        capture += fight;
    }
    folder.write("big.log", capture);
    // The run with one job is the yardstick for the others, so the test stops here if it failed.
    const run_result one = run_command(folder, {"--jobs=1", "--format=csv", "w.pat", "big.log"});
    ASSERT_EQ(one.status, 0) << one.error_output;
    for (const char* jobs : {"--jobs=2", "--jobs=4"}) {
        const run_result many = run_command(folder, {jobs, "--format=csv", "w.pat", "big.log"});
        // Compared inside EXPECT_TRUE, so that a mismatch prints the job count and not two whole
        // reports.
        EXPECT_TRUE(many.output == one.output) << jobs;
        const run_result json_one = run_command(folder, {"--jobs=1", "--format=json", "w.pat", "big.log"});
        const run_result json_many = run_command(folder, {jobs, "--format=json", "w.pat", "big.log"});
        EXPECT_TRUE(json_many.output == json_one.output) << jobs << " json";
    }
    // Each fight: two parries, a glancing blow of 3, a lucky crit of 30, no riposte; the blade's
    // view has the rows' alone (the names past the last row are in the view of all attacks).
    const auto totals_of = [&](std::string_view lead) {
        // The lead begins with a newline, so it matches only at the start of a row, and the result
        // stops before that row's carriage return. If no row matches, the empty string makes the
        // ends_with check fail.
        const std::size_t start = one.output.find(lead);
        return start == std::string::npos ? std::string()
                                          : one.output.substr(start, one.output.find('\r', start) - start);
    };
    // The rat is a single name with a row, so its 40000 parries all count. The orcs add 18400,
    // which is what orc0 to orc499 fight: 400 times 37 plus 100 times 36. Together that makes
    // 58400, while grazes and lucky crits, which only orcs take, stay at 18400.
    EXPECT_TRUE(totals_of("\nblade,Totals,").ends_with(",58400,18400,3,3,3,18400,30,30,30,0"))
        << totals_of("\nblade,Totals,");
    // The view of all attacks has an empty attack field, hence the comma straight after the
    // newline. Names past the last row count here: 40000 fights give 80000 parries and 40000 each
    // of grazes and lucky crits.
    EXPECT_TRUE(totals_of("\n,Totals,").ends_with(",80000,40000,3,3,3,40000,30,30,30,0")) << totals_of("\n,Totals,");
}

TEST(Kinds, EachFaultNamesItsLine) {
    // Lines count from 1, and a fault is reported where it shows: a second declaration at its own
    // line, a {damage} that the class forbids at the rule and not at the kind's declaration.
    const std::vector<kind_fault> faults = {
        {"a kind declared twice", "kind: parry as avoid\nkind: parry as miss\nhit: x {monster}\n",
         "2: kind 'parry' is declared twice"},
        {"an unknown class", "kind: parry as dodge\nhit: x {monster}\n",
         "1: unknown class 'dodge' (miss, avoid, hit, crit, backstab or missed-backstab)"},
        {"a rule of an undeclared kind", "hit: x {monster}\nparry: {monster} parries.\n",
         "2: unknown kind 'parry' (miss, avoid, hit, crit, backstab, missed-backstab or a kind declared with "
         "'kind:')"},
        {"a damage in a kind of class miss", "kind: riposte as miss\nriposte: {monster} ripostes {damage}.\n",
         "2: a riposte rule cannot take {damage}"},
        {"a damage in an avoid rule", "avoid: {monster} dodges {damage}.\n", "1: an avoid rule cannot take {damage}"},
    };
    // A fault in the pattern file ends the run with status 99 and nothing on standard output. The
    // whole error text is compared, so a second message or a warning beside it would fail the test
    // too.
    for (const kind_fault& c : faults) {
        temp_folder folder;
        folder.write("w.pat", c.rules);
        folder.write("fight.log", "x orc\n");
        const run_result result = run_command(folder, {"w.pat", "fight.log"});
        EXPECT_EQ(result.status, 99) << c.fault;
        EXPECT_EQ(result.output, "") << c.fault;
        EXPECT_EQ(result.error_output, "braxmore: w.pat:" + c.message + "\n") << c.fault;
    }
}

}  // namespace
}  // namespace braxmore::e2e
