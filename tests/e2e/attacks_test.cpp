// End-to-end: a pattern file of several attacks ("attack: NAME"). Each attack's report under its
// heading, then all attacks together; then rules that turn only their own attack's events; the
// exports' shapes; one attack reported as a file without attack lines is; the faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

// Runs the tool on pattern files and logs written into a fresh temporary folder, then holds its
// status, output and error text against texts spelled out here. The table, CSV, JSON, HTML and
// compare tests share one small pair of files, so the same few events can be followed from one
// export to the next. Other tests bring their own rules: a single attack, a large generated log
// read with several job counts, and pattern files with a fault. Files must be written before the
// tool is started, since it reads them by name from the folder.
run_result run_command(const temp_folder& folder, const std::vector<std::string>& arguments) {
    return run_tool(folder, "", output_to::capture, arguments);
}

// A stab and its critical line; a sling's stone, after whose hit the same critical line turns
// nothing: the then rule is the first attack's.
const std::string stab_and_sling =
    "hit: You stab {monster} for {damage} damage.\n"
    "then crit: A critical hit!\n"
    "attack: sling\n"
    "hit: Your stone hits {monster} for {damage} damage.\n"
    "miss: Your stone misses {monster}.\n";

// Five lines give three swings. The stab for 10 is turned into a crit of 10 by the line after it;
// the stone for 3 stays a hit, because sling has no then rule; the last stone is a miss.
const std::string stab_and_sling_log =
    "You stab orc for 10 damage.\n"
    "A critical hit!\n"
    "Your stone hits orc for 3 damage.\n"
    "A critical hit!\n"
    "Your stone misses rat.\n";

// Compared to the byte, so the unpaired bracket that ends the second formula belongs to the
// expected text.
const std::string foot =
    "Formula for Accy Rate: ((Total Hits + Total Crits) / Total Swings) * 100\n"
    "Formula for Crit Rate: (Total Crits / Total Swings) * 100 )\n";

// The heading for a table whose crit rates are all below 100.0, with lines of 80 dashes. A table
// with a rate of 100.0 is one column wider and needs its own heading.
const std::string head =
    "This Accuracy Determination done by Kestrin's 'BRAXMORE.EXE' program\n"
    "--------------------------------------------------------------------------------\n"
    "Monster   Total Total Total Total Max Min Max Min Max Min Avg Avg Avg Crit  Accy\n"
    "          Swing  Hits Crits Whiff  BS  BS Crt Crt Hit Hit  BS Crt Hit Rate  Rate\n"
    "--------------------------------------------------------------------------------\n";
const std::string rule(80, '-');

// The unnamed stab attack comes first in w.pat and sling second; the tests rely on that order of
// the sections.
void write_two_attacks(const temp_folder& folder) {
    folder.write("w.pat", stab_and_sling);
    folder.write("fight.log", stab_and_sling_log);
}

// Compares the whole output as one text, so the order of the sections, the blank line between them
// and each column's width are all held. The last section is not a copy of the others: its orc row
// adds the stab's crit to the stone's hit, 2 swings, and its totals are 1 crit in 3 swings, 33.3,
// and 2 landed in 3, 66.7.
TEST(Attacks, EachAttackUnderItsHeadingThenAllTogether) {
    temp_folder folder;
    write_two_attacks(folder);
    const run_result result = run_command(folder, {"w.pat", "fight.log"});
    EXPECT_EQ(result.status, 0);
    // The stab's one swing is a crit, so its crit rate is 100.0, five characters where the column
    // has room for four. That section alone grows to 81 columns, and its heading gets one more
    // blank before "Crit".
    const std::string wide_rule(81, '-');
    EXPECT_EQ(result.output,
              "==> attack: (no name) <==\n"
              "This Accuracy Determination done by Kestrin's 'BRAXMORE.EXE' program\n" +
                  wide_rule +
                  "\n"
                  "Monster   Total Total Total Total Max Min Max Min Max Min Avg Avg Avg  Crit  Accy\n"
                  "          Swing  Hits Crits Whiff  BS  BS Crt Crt Hit Hit  BS Crt Hit  Rate  Rate\n" +
                  wide_rule +
                  "\n"
                  "orc           1     0     1     0   0   0  10  10   0   0   0  10   0 100.0 100.0\n"
                  "Totals        1     0     1     0   0   0  10  10   0   0   0  10   0 100.0 100.0\n" +
                  wide_rule + "\n" + foot +
                  "\n"
                  "==> attack: sling <==\n" +
                  head +
                  "orc           1     1     0     0   0   0   0   0   3   3   0   0   3  0.0 100.0\n"
                  "rat           1     0     0     1   0   0   0   0   0   0   0   0   0  0.0   0.0\n"
                  "Totals        2     1     0     1   0   0   0   0   3   3   0   0   3  0.0  50.0\n" +
                  rule + "\n" + foot +
                  "\n"
                  "==> all attacks <==\n" +
                  head +
                  "orc           2     1     1     0   0   0  10  10   3   3   0  10   3 50.0 100.0\n"
                  "rat           1     0     0     1   0   0   0   0   0   0   0   0   0  0.0   0.0\n"
                  "Totals        3     1     1     1   0   0  10  10   3   3   0  10   3 33.3  66.7\n" +
                  rule + "\n" + foot);
}

// An unnamed attack is written "(no name)" so that it can't be mistaken for the rows of all
// attacks, whose attack field is empty.
TEST(Attacks, CsvBeginsEachRowWithItsAttackEmptyForAllAttacks) {
    temp_folder folder;
    write_two_attacks(folder);
    const run_result result = run_command(folder, {"--format=csv", "w.pat", "fight.log"});
    std::vector<std::string> leads;  // each row's fields before its figures
    for (std::size_t at = 0; at < result.output.size();) {
        const std::size_t end = result.output.find("\r\n", at);
        const std::string row = result.output.substr(at, end - at);
        // The second comma ends the attack and monster fields; cutting there leaves the figures
        // out, so only the order and naming of the rows is compared.
        const std::size_t second = row.find(',', row.find(',') + 1);
        leads.push_back(row.substr(0, second));
        at = end + 2;
    }
    EXPECT_EQ(leads, (std::vector<std::string>{"attack,monster", "(no name),orc", "(no name),Totals", "sling,orc",
                                               "sling,rat", "sling,Totals", ",orc", ",rat", ",Totals"}));
    // With --by-file the file is a further column before the attack. The rows of the whole run
    // leave both fields empty, hence the two commas before "Totals" and its 3 swings, 1 hit, 1
    // crit and 1 whiff.
    const run_result by_file = run_command(folder, {"--by-file", "--format=csv", "w.pat", "fight.log"});
    EXPECT_EQ(by_file.output.rfind("file,attack,monster,swings,", 0), 0u);
    EXPECT_NE(by_file.output.find("\r\nfight.log,sling,rat,1,0,0,1,"), std::string::npos);
    EXPECT_NE(by_file.output.find("\r\n,,Totals,3,1,1,1,"), std::string::npos) << by_file.output;
}

// The top-level rows and totals still cover the whole run, 3 swings, and the attacks follow them,
// so a reader that knows only the top-level keys gets the same figures as before the array.
TEST(Attacks, JsonHasAnAttacksArrayBesideTheWholeRunsRows) {
    temp_folder folder;
    write_two_attacks(folder);
    const run_result result = run_command(folder, {"--format=json", "w.pat", "fight.log"});
    const std::string& out = result.output;
    // The leading line end and two blanks pin the top-level key; each attack has a "totals" of its
    // own that a looser search could find.
    const std::size_t totals = out.find("\n  \"totals\": {\"swings\": 3,");
    const std::size_t attacks = out.find(
        "\n  \"attacks\": [\n    {\"name\": null, \"monsters\": [{\"monster\": \"orc\", "
        "\"swings\": 1, \"hits\": 0, \"crits\": 1,");
    const std::size_t sling = out.find(
        "\n    {\"name\": \"sling\", \"monsters\": [{\"monster\": \"orc\", \"swings\": 1, "
        "\"hits\": 1,");
    EXPECT_NE(totals, std::string::npos) << out;
    EXPECT_NE(attacks, std::string::npos) << out;
    EXPECT_NE(sling, std::string::npos) << out;
    // The order is part of the check: whole run first, then the attacks as the pattern file lists
    // them.
    EXPECT_LT(totals, attacks);
    EXPECT_LT(attacks, sling);
    // Searching from sling's entry on skips the totals of the run and of the unnamed attack. Sling
    // alone has 2 swings: the stone that hit and the one that missed.
    EXPECT_NE(out.find("\"totals\": {\"swings\": 2, \"hits\": 1, \"crits\": 0, \"whiffs\": 1,", sling),
              std::string::npos);
}

TEST(Attacks, HtmlGivesASectionEachAttackThenAllAttacks) {
    temp_folder folder;
    write_two_attacks(folder);
    const run_result result = run_command(folder, {"--format=html", "w.pat", "fight.log"});
    EXPECT_EQ(result.status, 0);
    const std::size_t first = result.output.find("<h2>attack: (no name)</h2>");
    const std::size_t second = result.output.find("<h2>attack: sling</h2>");
    const std::size_t all = result.output.find("<h2>all attacks</h2>");
    EXPECT_NE(first, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, all);
    // A heading that isn't found has position npos, the largest value, which would pass the
    // comparison above. The last heading therefore needs a check of its own; a missing second one
    // already fails there.
    EXPECT_NE(all, std::string::npos);
}

// One attack, named or not, is reported as a file without attack lines: no heading, no column.
TEST(Attacks, OneAttackIsReportedAsToday) {
    temp_folder folder;
    const std::string rules = "hit: You stab {monster} for {damage} damage.\nthen crit: A critical hit!\n";
    folder.write("plain.pat", rules);
    // The comment and the attack line push each rule down by two lines, which a report that quotes
    // rule lines would show.
    folder.write("named.pat", "# the spear alone\nattack: spear\n" + rules);
    folder.write("fight.log", stab_and_sling_log);
    for (const char* format : {"--format=table", "--format=csv", "--format=json"}) {
        const run_result plain = run_command(folder, {format, "plain.pat", "fight.log"});
        const run_result named = run_command(folder, {format, "named.pat", "fight.log"});
        EXPECT_EQ(plain.status, 0) << format;
        if (std::string(format) == "--format=json") {
            EXPECT_EQ(named.output.find("\"attacks\""), std::string::npos) << format;
            continue;  // the file names differ, and the rules' lines
        }
        EXPECT_EQ(named.output, plain.output) << format;
    }
}

// A monster list is the same for each attack; rows the scan names are named per attack: every
// --jobs value gives the same report, so the rows merge alike across chunks.
TEST(Attacks, EveryJobsValueGivesTheSameReport) {
    // The two pattern files share their rules and differ only in the monster list, so both ways of
    // finding rows are run: names taken from the log, and names given beforehand.
    temp_folder folder;
    const std::string named =
        "hit: You stab {monster} for {damage} damage.\n"
        "then crit: A critical hit!\n"
        "attack: sling\n"
        "hit: Your stone hits {monster} for {damage} damage.\n"
        "miss: Your stone misses {monster}.\n"
        "then crit: A critical hit!\n"
        "attack: kick\n"
        "kind: parry as avoid\n"
        "hit: You kick {monster}.\n"
        "parry: {monster} parries your kick.\n";
    folder.write("named.pat", named);
    // Two of the log's four monsters are listed; "rat" and "wolf" are left out on purpose to be
    // met by the scan without being known.
    folder.write("listed.pat", "monster: orc\nmonster: cave bear\n" + named);
    std::string log;
    const char* monsters[] = {"orc", "rat", "cave bear", "wolf"};
    // A fixed seed makes the log the same on each run, so a failure can be repeated. The
    // multiplication wraps, which is well defined for unsigned values.
    unsigned state = 12345;
    // Six megabytes give the scan enough to divide among several jobs. A critical line counts
    // through the line before it, so a cut between the two must not change the tally.
    while (log.size() < 6 * 1024 * 1024) {
        state = state * 1103515245U + 12345U;
        const std::string monster = monsters[(state >> 8) % 4];
        const std::string number = std::to_string((state >> 12) % 40 + 1);
        switch ((state >> 16) % 7) {
            case 0: log += "You stab " + monster + " for " + number + " damage.\r\n"; break;
            case 1: log += "A critical hit!\r\n"; break;
            case 2: log += "Your stone hits " + monster + " for " + number + " damage.\r\n"; break;
            case 3: log += "Your stone misses " + monster + ".\r\n"; break;
            case 4: log += "You kick " + monster + ".\r\n"; break;
            case 5: log += monster + " parries your kick.\r\n"; break;
            // Matches no rule in either file, and its escape sequences stay in the text as this
            // run has no --strip-ansi.
            default: log += "\x1b[1mThe wind howls.\x1b[0m\r\n"; break;
        }
    }
    folder.write("fight.log", log);
    for (const char* rules : {"named.pat", "listed.pat"}) {
        // One job sets the reference. ASSERT ends the test if that run fails, since comparing two
        // failed runs would prove nothing.
        const run_result one = run_command(folder, {"--jobs=1", "--format=csv", rules, "fight.log"});
        ASSERT_EQ(one.status, 0) << rules;
        for (const char* jobs : {"--jobs=2", "--jobs=7"}) {
            const run_result many = run_command(folder, {jobs, "--format=csv", rules, "fight.log"});
            EXPECT_EQ(many.output, one.output) << rules << " " << jobs;
        }
    }
}

TEST(Attacks, CompareTwoAttacksOfTheSameCaptures) {
    temp_folder folder;
    write_two_attacks(folder);
    // --compare picks attacks by name, so the attack line in front gives the otherwise unnamed
    // first attack one.
    folder.write("ab.pat", "attack: stab\n" + stab_and_sling);
    const run_result result = run_command(folder, {"--compare=stab,sling", "ab.pat", "fight.log"});
    EXPECT_EQ(result.status, 0) << result.error_output;
    EXPECT_NE(result.output.find("A: attack stab\nB: attack sling\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Totals     accuracy         1/1 100.00        1/2  50.00"), std::string::npos)
        << result.output;
    // An unknown attack name counts as a usage error, status 2 with a pointer to --help, although
    // the pattern file must be read before the tool can tell.
    const run_result unknown = run_command(folder, {"--compare=stab,axe", "ab.pat", "fight.log"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.error_output, "braxmore: 'ab.pat' has no attack 'axe'; try 'braxmore --help'\n");
}

// The message starts at the line number; the test puts the program and file name in front of it.
struct attack_fault {
    const char* fault;
    std::string rules;
    std::string message;
};

TEST(Attacks, EachFaultNamesItsLine) {
    std::string seventeen;
    for (int attack = 1; attack <= 17; ++attack) {
        seventeen += "attack: a" + std::to_string(attack) + "\nhit: You hit {monster}.\n";
    }
    // Each message names the line of the offending attack line itself: 3 for the repeated name,
    // not 1 where the name was first used. Forty bytes is the shortest name that is too long.
    const std::vector<attack_fault> faults = {
        {"an attack named twice", "attack: spear\nhit: x {monster}\nattack: spear\n",
         "3: attack 'spear' is named twice"},
        {"an attack name with a comma", "attack: a,b\nhit: x {monster}\n",
         "1: attack name 'a,b' must be 1 to 39 bytes without a comma"},
        {"an attack name of 40 bytes", "attack: " + std::string(40, 'n') + "\nhit: x {monster}\n",
         "1: attack name '" + std::string(40, 'n') + "' must be 1 to 39 bytes without a comma"},
        {"an attack without a name", "attack:\nhit: x {monster}\n",
         "1: attack name '' must be 1 to 39 bytes without a comma"},
        {"a seventeenth attack", seventeen, "33: more than 16 attacks"},
    };
    for (const attack_fault& c : faults) {
        temp_folder folder;
        folder.write("w.pat", c.rules);
        // The log is valid, so the status 99 can only come from the pattern file.
        folder.write("fight.log", "x orc\n");
        const run_result result = run_command(folder, {"w.pat", "fight.log"});
        EXPECT_EQ(result.status, 99) << c.fault;
        EXPECT_EQ(result.error_output, "braxmore: w.pat:" + c.message + "\n") << c.fault;
    }
}

}  // namespace
}  // namespace braxmore::e2e
