// End-to-end: --compare measures side A's captures against side B's, and says whether the
// numbers support a difference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

// Each test fills its own temporary folder with the rules and capture logs, then runs the tool
// through this helper, which passes `input` as standard input and captures what the tool writes.
// Captures come mostly from swings_of, so hit and trial counts are known in advance and the
// expected statistics can be worked out by hand. CSV checks go through csv_row to single out one
// monster and measure; JSON and table output is searched directly.
run_result run_command(const temp_folder& folder, const std::vector<std::string>& arguments,
                       const std::string& input = "") {
    return run_tool(folder, input, output_to::capture, arguments);
}

// The order matters: --explain and the warnings cite these rules by line, hit as 1, miss as 2 and
// crit as 3. No capture here holds a crit.
const std::string rules =
    "hit: You hit {monster} for {damage}.\nmiss: You miss {monster}.\n"
    "crit: You crush {monster} for {damage}.\n";

// `hits` hits (of 10 damage, then 12, in turn) and `misses` misses of `monster`.
std::string swings_of(const std::string& monster, int hits, int misses) {
    std::string log;
    // Starting at 10 makes an even number of hits average exactly 11, while 3 hits give 10, 12,
    // 10.
    for (int at = 0; at < hits; ++at) log += "You hit " + monster + " for " + (at % 2 == 0 ? "10" : "12") + ".\n";
    for (int at = 0; at < misses; ++at) log += "You miss " + monster + ".\n";
    return log;
}

// The CSV line of `monster` and `measure`, or "".
std::string csv_row(const std::string& csv, const std::string& monster, const std::string& measure) {
    // The leading line end ties the match to the start of a row, and the commas keep a longer name
    // or measure from matching.
    const std::string start = "\r\n" + monster + "," + measure + ",";
    const std::size_t at = csv.find(start);
    if (at == std::string::npos) return "";
    // The 2 skips the line end that `start` begins with. If no line end follows the row, the huge
    // length is cut to the rest of the text.
    return csv.substr(at + 2, csv.find("\r\n", at + 2) - at - 2);
}

TEST(Compare, KnownRatesThroughEveryForm) {
    temp_folder folder;
    folder.write("r.pat", rules);
    folder.write("a.log", swings_of("orc", 620, 380));
    // Only side B meets a rat, which brings out the "only B" row and leaves side A's totals equal
    // to its orc counts.
    folder.write("b.log", swings_of("orc", 580, 420) + swings_of("rat", 2, 1));
    const run_result csv = run_command(folder, {"--compare", "--format=csv", "r.pat", "a.log", "--vs", "b.log"});
    EXPECT_EQ(csv.output.substr(0, csv.output.find("\r\n")),
              "monster,measure,a_count,a_trials,a_rate,a_low,a_high,b_count,b_trials,b_rate,b_low,b_high,difference,"
              "difference_low,difference_high,p_value,verdict,swings_needed,a_sd,b_sd");
    const std::string accuracy = csv_row(csv.output, "orc", "accuracy");
    // The 30 characters compared stop after 58.95, so later digits of the lower bound are left
    // open.
    EXPECT_EQ(accuracy.substr(0, 30), "orc,accuracy,620,1000,62,58.95") << accuracy;
    EXPECT_NE(accuracy.find(",580,1000,58,54.9"), std::string::npos) << "a rate not exact: " << accuracy;
    EXPECT_NE(accuracy.find(",4,-0.29"), std::string::npos) << "the difference not exact: " << accuracy;
    // The difference runs from -0.29 to 8.27 and so spans zero, in line with a p-value of 0.068
    // and the verdict "no clear difference".
    EXPECT_NE(accuracy.find(",8.27"), std::string::npos) << accuracy;
    // This is the two-sided pooled z-test: the pooled rate is 0.6, the standard error sqrt(0.6 *
    // 0.4 * 2 / 1000) = 0.0219, and z = 0.04 / 0.0219 = 1.826.
    EXPECT_NE(accuracy.find(",0.0678891548618"), std::string::npos) << accuracy;
    EXPECT_NE(accuracy.find(",no clear difference,"), std::string::npos) << accuracy;
    // The upper bound is that of a Wilson interval with z = 1.96: 100 * 3.8416 / 1003.8416 =
    // 0.38269. It stays above zero even with no crits.
    EXPECT_EQ(csv_row(csv.output, "orc", "crit_rate").substr(0, 36), "orc,crit_rate,0,1000,0,0,0.382689858")
        << "no crit on either side: a rate of 0 with its interval";
    EXPECT_NE(csv.output.find("\r\nrat,only B,,,,,,,,,,,,,,,,,,\r\n"), std::string::npos) << csv.output;
    EXPECT_NE(csv.output.find("\r\nTotals,accuracy,620,1000,"), std::string::npos) << "the totals missing";
    EXPECT_EQ(csv.status, 0);
    const run_result json = run_command(folder, {"--compare", "--format=json", "r.pat", "a.log", "--vs", "b.log"});
    const std::string json_start = "{\n  \"comparison\": [\n    {\"monster\": \"orc\", \"measure\": \"accuracy\"";
    EXPECT_EQ(json.output.substr(0, json_start.size()), json_start);
    EXPECT_NE(json.output.find("\"verdict\": \"no clear difference\", \"swings_needed\": 2354, \"a_sd\": null"),
              std::string::npos)
        << json.output;
    EXPECT_NE(json.output.find("\n  \"only_a\": [],\n  \"only_b\": [\"rat\"]\n}\n"), std::string::npos) << json.output;
    const run_result table = run_command(folder, {"--compare", "r.pat", "a.log", "--vs", "b.log"});
    EXPECT_NE(table.output.find("orc        accuracy    620/1000  62.00   580/1000  58.00   +4.00  0.0679 -\n"),
              std::string::npos)
        << table.output;
    EXPECT_NE(table.output.find("\nSwings in B only: rat\n"), std::string::npos);
    EXPECT_NE(table.output.find("\nA: a.log\nB: b.log\n"), std::string::npos);
    // `end` is set in the condition, and each pass moves just past the line end found. Text after
    // the last line end is not measured.
    for (std::size_t at = 0, end; (end = table.output.find('\n', at)) != std::string::npos; at = end + 1) {
        EXPECT_LE(end - at, 79U) << "a line past 79 columns: " << table.output.substr(at, end - at);
    }
}

TEST(Compare, AClearDifferenceFewSwingsAndFisher) {
    temp_folder folder;
    folder.write("r.pat", rules);
    folder.write("a.log", swings_of("orc", 300, 100) + swings_of("bat", 3, 1));
    // Orc rates are 75% against 63.75%, a difference of 11.25 points over 400 swings a side. Bat
    // has 3 of 4 against 0 of 4, too few for the z-test.
    folder.write("b.log", swings_of("orc", 255, 145) + swings_of("bat", 0, 4));
    const run_result csv = run_command(folder, {"--compare", "--format=csv", "r.pat", "a.log", "--vs", "b.log"});
    const std::string orc = csv_row(csv.output, "orc", "accuracy");
    EXPECT_NE(orc.find(",11.25,4.866"), std::string::npos) << orc;
    EXPECT_NE(orc.find(",0.000557149906785"), std::string::npos) << orc;
    EXPECT_NE(orc.find(",A higher,"), std::string::npos) << orc;
    const std::string bat = csv_row(csv.output, "bat", "accuracy");
    // With 3 hits among 8 swings, all on one side has probability 4/56; counting both sides gives
    // 8/56 = 1/7 = 0.142857.
    EXPECT_NE(bat.find(",0.14285714285714"), std::string::npos) << "Fisher's test: " << bat;
    EXPECT_NE(bat.find(",no clear difference (few swings),"), std::string::npos) << bat;
    const std::string damage = csv_row(csv.output, "orc", "hit_damage");
    // The trials field is empty because this measure is a mean over the 300 hits: 150 of 10 and
    // 150 of 12 give 11.
    EXPECT_EQ(damage.substr(0, 25), "orc,hit_damage,300,,11,10") << damage;
}

TEST(Compare, TheSamePerJobsAndFromStandardInput) {
    temp_folder folder;
    folder.write("r.pat", rules);
    // Whole blocks are appended until the log reaches 9 MiB, so it ends on a complete line and orc
    // accuracy stays at exactly 70%.
    std::string big;
    while (big.size() < 9 * 1024 * 1024) big += swings_of("orc", 7, 3) + swings_of("rat", 1, 2);
    folder.write("a.log", big);
    folder.write("b.log", swings_of("orc", 50, 50));
    const run_result one =
        run_command(folder, {"--compare", "--format=csv", "--jobs=1", "r.pat", "a.log", "--vs", "b.log"});
    const run_result all =
        run_command(folder, {"--compare", "--format=csv", "--jobs=7", "r.pat", "a.log", "--vs", "b.log"});
    EXPECT_EQ(one.output, all.output);
    const run_result piped =
        run_command(folder, {"--compare", "--format=csv", "r.pat", "a.log", "--vs", "-"}, swings_of("orc", 50, 50));
    // Equality also requires that the CSV not name its captures, since side B is "b.log" in one
    // run and "-" in the other.
    EXPECT_EQ(piped.output, one.output) << "standard input as side B";
}

TEST(Compare, ExplainGoesToStandardErrorAndAttacksAreRefused) {
    temp_folder folder;
    folder.write("r.pat", rules);
    folder.write("a.log", "You hit orc for 3.\n");
    folder.write("b.log", "You miss orc.\n");
    const run_result explained = run_command(folder, {"--compare", "--explain", "r.pat", "a.log", "--vs", "b.log"});
    // The whole stream is compared, so side A's lines must precede side B's. Hit matches only in A
    // and miss only in B, yet neither is warned about: a rule counts as unmatched only if both
    // sides lack it.
    EXPECT_EQ(explained.error_output,
              "a.log:1: hit 'orc' 3 (r.pat:1): You hit orc for 3.\n"
              "b.log:1: miss 'orc' (r.pat:2): You miss orc.\n"
              "braxmore: warning: 'r.pat', line 3: the rule never matched\n");
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // report opens standard output.
    EXPECT_EQ(explained.output.rfind("Side A against side B", 0), 0U) << explained.output;
    const run_result attacks = run_command(folder, {"--compare=spear,bow", "r.pat", "a.log"});
    // Neither spear nor bow is in the rules; the message names just the first. This run lacks --vs
    // too, but the attack is what gets reported.
    EXPECT_EQ(attacks.error_output, "braxmore: 'r.pat' has no attack 'spear'; try 'braxmore --help'\n");
    EXPECT_EQ(attacks.status, 2);
    const run_result no_side = run_command(folder, {"--compare", "r.pat", "a.log"});
    EXPECT_EQ(no_side.error_output,
              "braxmore: --compare needs --vs between the captures of the two sides; try 'braxmore --help'\n");
    EXPECT_EQ(no_side.status, 2);
    EXPECT_EQ(no_side.output, "");
}

}  // namespace
}  // namespace braxmore::e2e
