// End-to-end: events that wait for a then line. then-lines: N lets a then rule turn an event up
// to N lines after it; a then rule with {monster} names the monster of a wrapped line, and turns
// only events of that monster or of none; the lines explained in the order of the events' lines;
// the same report for every --jobs value across chunk borders; the faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

run_result run_command(const temp_folder& folder, const std::vector<std::string>& arguments) {
    return run_tool(folder, "", output_to::capture, arguments);
}

std::string rules_with(int then_lines) {
    return "then-lines: " + std::to_string(then_lines) +
           "\n"
           "hit: You swing at {monster}.\n"
           "hit: The fireball flies from your hand,\n"
           "then crit: {monster} staggers!\n"
           "then hit: striking {monster} for {damage} damage.\n";
}

// Two swings wait together: the rat's is turned though the orc's is older, since the then line
// names the rat; the orc's has waited out its lines when it staggers. A wrapped spell is named by
// its second half, past a swing of its own between; the last spell is named by nothing.
const std::string fight =
    "You swing at orc.\n"
    "You swing at rat.\n"
    "rat staggers!\n"
    "The wind howls.\n"
    "orc staggers!\n"
    "The fireball flies from your hand,\n"
    "You swing at bat.\n"
    "striking Whitney for 12 damage.\n"
    "The fireball flies from your hand,\n";

TEST(Waiting, ThenLinesLetAThenLineNameAndTurnALaterEvent) {
    temp_folder folder;
    folder.write("w.pat", rules_with(3));
    folder.write("fight.log", fight);
    const run_result result = run_command(folder, {"--explain", "--format=csv", "w.pat", "fight.log"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error_output,
              "fight.log:1: hit 'orc' (w.pat:2): You swing at orc.\n"
              "fight.log:2: hit 'rat' (w.pat:2): You swing at rat.\n"
              "fight.log:3: crit 'rat' (w.pat:4, turns line 2): rat staggers!\n"
              "fight.log:6: hit 'Whitney' (w.pat:3): The fireball flies from your hand,\n"
              "fight.log:8: hit 'Whitney' 12 (w.pat:5, turns line 6, names the monster): striking Whitney for 12 "
              "damage.\n"
              "fight.log:7: hit 'bat' (w.pat:2): You swing at bat.\n"
              "fight.log:9: not counted (no listed monster) (w.pat:3): The fireball flies from your hand,\n"
              "braxmore: warning: 1 event waited for a then line that named its monster and counted for nothing\n");
    std::vector<std::string> rows;  // name, swings, hits, crits
    for (std::size_t at = result.output.find("\r\n") + 2; at < result.output.size();) {
        const std::size_t end = result.output.find("\r\n", at);
        const std::string row = result.output.substr(at, end - at);
        std::size_t cut = 0;
        for (int field = 0; field < 4; ++field) cut = row.find(',', cut + 1);
        rows.push_back(row.substr(0, cut));
        at = end + 2;
    }
    // Rows in the order of the events' lines: Whitney's spell (line 6) before the bat (line 7).
    EXPECT_EQ(rows, (std::vector<std::string>{"orc,1,1,0", "rat,1,0,1", "Whitney,1,1,0", "bat,1,1,0", "Totals,4,3,1"}));
}

// With one line to wait, the spell's second half comes too late, and the bat's swing is not the
// monster it names: both spells count for nothing.
TEST(Waiting, OneLineIsTheDefaultAndAThenLineOfAnotherMonsterTurnsNothing) {
    temp_folder folder;
    folder.write("one.pat", rules_with(1));
    const std::string without = rules_with(1).substr(rules_with(1).find('\n') + 1);
    folder.write("default.pat", without);
    folder.write("fight.log", fight);
    const run_result one = run_command(folder, {"--format=csv", "one.pat", "fight.log"});
    const run_result by_default = run_command(folder, {"--format=csv", "default.pat", "fight.log"});
    EXPECT_EQ(one.output, by_default.output);
    EXPECT_NE(one.output.find("\r\nTotals,3,2,1,"), std::string::npos) << one.output;
    EXPECT_NE(one.error_output.find("braxmore: warning: 2 events waited for a then line that named their monster "
                                    "and counted for nothing\n"),
              std::string::npos)
        << one.error_output;
}

// Twenty events wait at once; the then line of each names its monster, oldest of that monster
// first; the last waits out all twenty lines after it.
TEST(Waiting, TwentyEventsWaitTogether) {
    temp_folder folder;
    folder.write("w.pat", rules_with(20));
    std::string log;
    for (int swing = 0; swing < 20; ++swing) log += "You swing at m" + std::to_string(swing % 4) + ".\n";
    for (int turn = 0; turn < 3; ++turn) log += "m2 staggers!\n";  // the 3rd, 7th and 11th swings
    folder.write("fight.log", log);
    const run_result result = run_command(folder, {"--format=csv", "w.pat", "fight.log"});
    EXPECT_NE(result.output.find("\r\nm2,5,2,3,"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\r\nTotals,20,17,3,"), std::string::npos) << result.output;
}

// Events wait across the chunks a parallel scan cuts a capture into: every --jobs value gives
// the same report as one thread.
TEST(Waiting, EveryJobsValueGivesTheSameReport) {
    temp_folder folder;
    folder.write("w.pat", rules_with(3));
    std::string log;
    const char* names[] = {"orc", "rat", "Whitney", "Bob"};
    unsigned state = 2027;
    while (log.size() < 10 * 1024 * 1024) {
        state = state * 1103515245U + 12345U;
        const std::string name = names[(state >> 10) % 4];
        switch ((state >> 16) % 6) {
            case 0: log += "The fireball flies from your hand,\r\n"; break;
            case 1:
                log += "striking " + name + " for " + std::to_string((state >> 20) % 30 + 1) + " damage.\r\n";
                break;
            case 2: log += "You swing at " + name + ".\r\n"; break;
            case 3: log += name + " staggers!\r\n"; break;
            default: log += "\x1b[1mThe wind howls.\x1b[0m\r\n"; break;
        }
    }
    folder.write("fight.log", log);
    const run_result one = run_command(folder, {"--jobs=1", "--format=csv", "w.pat", "fight.log"});
    ASSERT_EQ(one.status, 0);
    for (const char* jobs : {"--jobs=2", "--jobs=7"}) {
        const run_result many = run_command(folder, {jobs, "--format=csv", "w.pat", "fight.log"});
        EXPECT_EQ(many.output, one.output) << jobs;
        EXPECT_EQ(many.error_output, one.error_output) << jobs;
    }
}

// Without a list, an event rule may lack {monster} when a then rule of its attack names one.
TEST(Waiting, AnEventRuleWithoutAMonsterNeedsAThenRuleThatNamesOne) {
    temp_folder folder;
    folder.write("named.pat", "hit: The fireball flies.\nthen hit: striking {monster}.\n");
    folder.write("unnamed.pat", "hit: The fireball flies.\nthen crit: CRITICAL\n");
    folder.write("fight.log", "The fireball flies.\nstriking orc.\n");
    const run_result named = run_command(folder, {"--format=csv", "named.pat", "fight.log"});
    EXPECT_EQ(named.status, 0);
    EXPECT_NE(named.output.find("\r\norc,1,1,0,"), std::string::npos) << named.output;
    const run_result unnamed = run_command(folder, {"unnamed.pat", "fight.log"});
    EXPECT_EQ(unnamed.status, 99);
    EXPECT_EQ(unnamed.error_output,
              "braxmore: unnamed.pat:1: the rule has no {monster}, and there are no 'monster:' lines to look for "
              "names in\n");
}

// A then rule that names no monster leaves every waiting event's monster known at its own line:
// rows come in the order of those lines, the names past the last row go to the totals, and the
// lines explained still show them.
TEST(Waiting, RowsComeInTheOrderOfTheEventsLinesUpToTheLastAndPastIt) {
    temp_folder folder;
    folder.write("w.pat", "then-lines: 2\nhit: You hit {monster} for {damage} damage.\nthen crit: {*}is stunned!\n");
    std::string capture;
    for (int name = 0; name < 1002; ++name) {
        capture += "You hit m" + std::to_string(name) + " for " + std::to_string(name % 7 + 1) + " damage.\n";
        if (name % 3 == 0) capture += "It is stunned!\n";
        if (name % 5 == 0) capture += "The wind howls.\n";
    }
    folder.write("c.log", capture);
    const run_result result = run_command(folder, {"--explain", "--format=csv", "w.pat", "c.log"});
    EXPECT_EQ(result.status, 0);
    const std::string& csv = result.output;
    EXPECT_TRUE(csv.starts_with(csv.substr(0, csv.find("\r\n") + 2) + "m0,1,0,1,")) << csv.substr(0, 400);
    EXPECT_NE(csv.find("\r\nm999,1,1,0,"), std::string::npos);
    EXPECT_EQ(csv.find("\r\nm1000,"), std::string::npos);
    EXPECT_NE(csv.find("\r\nTotals,1002,668,334,"), std::string::npos);
    EXPECT_TRUE(result.error_output.ends_with(
        "c.log:1535: hit 'm1000' 7 (w.pat:2): You hit m1000 for 7 damage.\n"
        "c.log:1537: hit 'm1001' 1 (w.pat:2): You hit m1001 for 1 damage.\n"
        "braxmore: warning: more than 1000 monster names: 2 events of further names are in the totals only\n"))
        << result.error_output.substr(result.error_output.size() - 300);
}

TEST(Waiting, ThenLinesFaultsNameTheirLine) {
    const std::vector<std::pair<std::string, std::string>> faults = {
        {"then-lines: 0\nhit: x {monster}\n", "braxmore: w.pat:1: then-lines must be 1 to 20\n"},
        {"then-lines: 21\nhit: x {monster}\n", "braxmore: w.pat:1: then-lines must be 1 to 20\n"},
        {"then-lines: three\nhit: x {monster}\n", "braxmore: w.pat:1: then-lines must be 1 to 20\n"},
        {"then-lines: 2\nhit: x {monster}\nthen-lines: 2\n", "braxmore: w.pat:3: then-lines is given twice\n"},
    };
    for (const auto& [rules, message] : faults) {
        temp_folder folder;
        folder.write("w.pat", rules);
        folder.write("fight.log", "x orc\n");
        const run_result result = run_command(folder, {"w.pat", "fight.log"});
        EXPECT_EQ(result.status, 99) << rules;
        EXPECT_EQ(result.error_output, message) << rules;
    }
}

}  // namespace
}  // namespace braxmore::e2e
