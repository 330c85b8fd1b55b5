// End-to-end: the run flow, the capture-file prompt, the key wait and every way a run ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

// One text per line, and the position of a line settles its kind: warnings elsewhere in these
// tests call the first text miss, the second hit and the third crit. Reordering the lines would
// change what is counted.
const std::string sword_file =
    "You swing\r\nYou smash\r\nYou critically smash\r\nYou surprise smash\r\nYou lunge at\r\n";
const std::string orcs_file = "orc\r\n";
// The three prompts stand directly after one another because the answers come through standard
// input and are not echoed into the captured output.
const std::string setup_dialogue = weapon_prompt + monster_prompt + capture_prompt;
// The report for a capture without a counted line: no monster row, only Totals. With zero swings
// both rates print as 0.0, so the division in the two formulas must not be carried out on zero.
const std::string empty_report =
    "This Accuracy Determination done by Kestrin's 'BRAXMORE.EXE' program\n"
    "-------------------------------------------------------------------------------\n"
    "Monster   Total Total Total Total Max Min Max Min Max Min Avg Avg Avg Crit Accy\n"
    "          Swing  Hits Crits Whiff  BS  BS Crt Crt Hit Hit  BS Crt Hit Rate Rate\n"
    "-------------------------------------------------------------------------------\n"
    "Totals        0     0     0     0   0   0   0   0   0   0   0   0   0  0.0  0.0\n"
    "-------------------------------------------------------------------------------\n"
    "Formula for Accy Rate: ((Total Hits + Total Crits) / Total Swings) * 100\n"
    "Formula for Crit Rate: (Total Crits / Total Swings) * 100 )\n";
// The key wait falls between the processing text and the report and prints nothing of its own.
// Strings at namespace scope are built from top to bottom, so this one must stay below
// setup_dialogue and empty_report.
const std::string complete_run = setup_dialogue + processing + empty_report;

// The names on disk are upper case with an extension, while the tests type "sword" and "orcs":
// each run therefore also relies on the tool adding .CFG or .DAT and finding the file in the other
// letter case.
void write_setup(const temp_folder& folder) {
    folder.write("SWORD.CFG", sword_file);
    folder.write("ORCS.DAT", orcs_file);
}

// The fault text names what is broken when the case fails, not what is expected, and is printed
// with the failed check.
struct flow_case {
    const char* fault;
    std::vector<std::pair<std::string, std::string>> files;  // besides SWORD.CFG and ORCS.DAT
    std::string input;
    std::string expected_output;
    int expected_status;
};

class RunFlow : public testing::TestWithParam<flow_case> {};

// Output is compared whole, so a prompt asked twice, a stray line feed or a missing line fails the
// case even when the status is right.
TEST_P(RunFlow, PrintsExactlyAndEndsWithItsStatus) {
    const flow_case& c = GetParam();
    temp_folder folder;
    write_setup(folder);
    for (const auto& [name, bytes] : c.files) folder.write(name, bytes);
    run_result result = run_tool(folder, c.input);
    EXPECT_EQ(result.output, c.expected_output) << c.fault;
    EXPECT_EQ(result.status, c.expected_status) << c.fault;
}

// The message shows the name in upper case although "log.txt" was typed. It ends in four dots,
// while the end-of-input message ends in three.
const std::string abort_log = setup_dialogue + "Unable to open capture file [LOG.TXT]\nAborting....\n";

// A final "k" is the byte for the key wait. Names have limits: "abcdefghijklmnop" keeps 12
// characters and is reported as ABCDEFGHIJKL, while "swordfish" keeps 8 and opens SWORDFIS.CFG;
// the characters left over are dropped up to the line end. End of input, or a byte 26, aborts with
// 99 at a prompt, yet at the key wait it lets the report through with status 0.
INSTANTIATE_TEST_SUITE_P(
    Dialogue, RunFlow,
    testing::Values(
        flow_case{
            "a found capture does not reach the report", {{"LOG.TXT", ""}}, "sword\norcs\nlog.txt\nk", complete_run, 0},
        flow_case{"an absent capture does not abort with four dots", {}, "sword\norcs\nlog.txt\n", abort_log, 99},
        flow_case{"Enter alone repeats the heading",
                  {{"LOG.TXT", ""}},
                  "sword\norcs\n\n\nlog.txt\nk",
                  weapon_prompt + monster_prompt + capture_prompt + "\nCapture file: \nCapture file: " + processing +
                      empty_report,
                  0},
        flow_case{"a blank is taken as an empty answer",
                  {},
                  "sword\norcs\n \n",
                  setup_dialogue + "Unable to open capture file [ ]\nAborting....\n",
                  99},
        flow_case{"a 12-character name is not taken whole",
                  {{"FIGHTLOG.TXT", ""}},
                  "sword\norcs\nfightlog.txt\nk",
                  complete_run,
                  0},
        flow_case{"a long name is not cut to 12",
                  {},
                  "sword\norcs\nabcdefghijklmnop\n",
                  setup_dialogue + "Unable to open capture file [ABCDEFGHIJKL]\nAborting....\n",
                  99},
        flow_case{"the rest of a long weapon name answers the monster prompt",
                  {{"SWORDFIS.CFG", sword_file}, {"LOG.TXT", ""}},
                  "swordfish\norcs\nlog.txt\nk",
                  complete_run,
                  0},
        flow_case{"log.txt on disk not found by the answer LOG.TXT",
                  {{"log.txt", ""}},
                  "sword\norcs\nLOG.TXT\nk",
                  complete_run,
                  0},
        flow_case{"LOG.TXT on disk not found by the answer log.txt",
                  {{"LOG.TXT", ""}},
                  "sword\norcs\nlog.txt\nk",
                  complete_run,
                  0},
        flow_case{"a mixed-case name on disk not found", {{"Log.Txt", ""}}, "sword\norcs\nlog.txt\nk", complete_run, 0},
        flow_case{
            "CRLF answers leave a CR in the name", {{"LOG.TXT", ""}}, "sword\r\norcs\r\nlog.txt\r\nk", complete_run, 0},
        flow_case{"no extension is added to the capture name", {{"LOG", ""}}, "sword\norcs\nlog\nk", complete_run, 0},
        flow_case{"end of input at the weapon prompt loops or succeeds",
                  {},
                  "",
                  weapon_prompt + "\nEnd of input\nAborting...\n",
                  99},
        flow_case{"end of input at the monster prompt loops or succeeds",
                  {},
                  "sword\n",
                  weapon_prompt + monster_prompt + "\nEnd of input\nAborting...\n",
                  99},
        flow_case{"end of input at the capture prompt loops or succeeds",
                  {},
                  "sword\norcs\n\n",
                  setup_dialogue + "\nCapture file: " + "\nEnd of input\nAborting...\n",
                  99},
        flow_case{"a byte 26 does not end the input",
                  {{"LOG.TXT", ""}},
                  "sword\norcs\n\x1alog.txt\n",
                  setup_dialogue + "\nEnd of input\nAborting...\n",
                  99},
        flow_case{"end of input at the key wait holds back the report",
                  {{"LOG.TXT", ""}},
                  "sword\norcs\nlog.txt\n",
                  complete_run,
                  0}));

TEST(RunFlow, DirectoryOfTheCaptureNameAborts) {
    temp_folder folder;
    write_setup(folder);
    // A missing file gives the same message and status as a directory, so without this check a
    // failed mkdir would let the test pass for the wrong reason.
    ASSERT_EQ(mkdir((folder.path + "/LOG.TXT").c_str(), 0755), 0);
    run_result result = run_tool(folder, "sword\norcs\nlog.txt\nk");
    EXPECT_EQ(result.output, abort_log);
    EXPECT_EQ(result.status, 99);
}

TEST(RunFlow, ArgumentsLeaveTheDialogue) {
    // With arguments the tool makes its report without asking: nothing of the dialogue shows.
    temp_folder folder;
    write_setup(folder);
    folder.write("LOG.TXT", "");
    // Standard input is empty here: had the tool asked anything, it would have met the end of
    // input and ended with 99.
    run_result result = run_tool(folder, "", output_to::capture, {"sword", "orcs", "log.txt"});
    EXPECT_EQ(result.output, empty_report);
    EXPECT_EQ(result.status, 0);
}

TEST(RunFlow, KeyWaitTakesItsByteFromStandardInput) {
    temp_folder folder;
    write_setup(folder);
    folder.write("LOG.TXT", "");
    running_tool tool = start_tool(folder);
    send(tool, "sword\norcs\nlog.txt\n");
    // Once the processing text is the end of the output, the tool has taken its three answers and
    // has only the key wait ahead.
    ASSERT_TRUE(wait_for_output_end(tool, processing));
    EXPECT_TRUE(still_running_after(tool, std::chrono::milliseconds(200))) << "the wait must not end on its own";
    send(tool, "k");
    // Seeing the report before finish is called ties it to the byte "k", since send leaves
    // standard input open.
    ASSERT_TRUE(wait_for_output_end(tool, empty_report)) << "one byte ends the wait, input still open";
    run_result result = finish(tool);
    EXPECT_EQ(result.output, complete_run);
    EXPECT_EQ(result.status, 0);
}

TEST(RunFlow, RestOfALongCaptureNameIsNotTheKey) {
    temp_folder folder;
    write_setup(folder);
    folder.write("FIGHTLOG.TXT", "");
    running_tool tool = start_tool(folder);
    // "fightlog.txt" fills the 12 characters of a capture name exactly. The remaining ".old" must
    // be discarded with its line feed, or its dot would be read as the key and the report would
    // follow at once.
    send(tool, "sword\norcs\nfightlog.txt.old\n");
    ASSERT_TRUE(wait_for_output_end(tool, processing));
    EXPECT_TRUE(still_running_after(tool, std::chrono::milliseconds(200))) << "'.old' must not end the key wait";
    send(tool, "k");
    run_result result = finish(tool);
    EXPECT_EQ(result.output, complete_run);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error_output, "");
}

TEST(RunFlow, PromptIsOutBeforeTheAnswerIsRead) {
    // No setup files are needed, because the weapon prompt comes before any file is looked for.
    temp_folder folder;
    running_tool tool = start_tool(folder);
    EXPECT_TRUE(wait_for_output_end(tool, weapon_prompt)) << "the prompt must be flushed before the read";
    finish(tool);
}

struct output_case {
    const char* fault;
    output_to output;
    std::string input;
    std::string reason;  // the system's, as the message gives it
};

TEST(RunFlow, FailedStandardOutputEndsWith99) {
    // The abort case already ends with 99 for its missing capture, so there only the message on
    // standard error shows that the failed write was noticed. The /dev/full device refuses each
    // write as a full disk would.
    const output_case cases[] = {
        {"a full disk reported as success after a report", output_to::dev_full, "sword\norcs\nlog.txt\nk",
         "No space left on device"},
        {"a full disk reported as success after an abort", output_to::dev_full, "sword\norcs\nnone.txt\n",
         "No space left on device"},
        {"a closed standard output reported as success", output_to::closed, "sword\norcs\nlog.txt\nk",
         "Bad file descriptor"},
    };
    for (const output_case& c : cases) {
        temp_folder folder;
        write_setup(folder);
        // Written for the none.txt case too, so that one list of names fits the three cases.
        folder.write("LOG.TXT", "");
        run_result result = run_tool(folder, c.input, c.output);
        EXPECT_EQ(result.status, 99) << c.fault;
        EXPECT_EQ(result.error_output, "braxmore: could not write standard output: " + c.reason + "\n") << c.fault;
        // With descriptor 1 closed, the next file opened takes that number, and prompts written to
        // standard output would land in it.
        EXPECT_EQ(folder.read("SWORD.CFG"), sword_file) << c.fault << ": prompts leaked into a file";
        // The names come back in alphabetical order, not in the order written.
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"LOG.TXT", "ORCS.DAT", "SWORD.CFG"})) << c.fault;
    }
}

TEST(RunFlow, ClosedOutputEndsTheRunBeforeAnyFileIsMade) {
    // The first prompt cannot be written, so the run ends there: nothing is read, nothing created,
    // and no prompt can leak into a file that took over the closed descriptor.
    temp_folder folder;
    folder.write("LOG.TXT", "");
    // These answers would carry a tool that went on through the whole setup: five action texts for
    // a new SWORD.CFG, one name for a new ORCS.DAT, then the capture and the key. Either file in
    // the folder would betray it.
    run_result result = run_tool(folder, "sword\na\nb\nc\nd\ne\norcs\norc\n\nlog.txt\nk", output_to::closed);
    EXPECT_EQ(result.status, 99);
    EXPECT_EQ(result.error_output, "braxmore: could not write standard output: Bad file descriptor\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"LOG.TXT"});
}

}  // namespace
}  // namespace braxmore::e2e

namespace braxmore::e2e {
namespace {

TEST(RunFlow, LongScanRedirectedHoldsOnlyTheToolsLines) {
    temp_folder folder;
    folder.write("SWORD.CFG",
                 "You swing\r\nYou smash\r\nYou critically smash\r\nYou surprise smash\r\nYou lunge at\r\n");
    folder.write("ORCS.DAT", "orc\r\n");
    // A sparse file: 300 MB of zero bytes, one long line, scanned for over a second.
    { std::ofstream create(folder.path + "/ZEROS.LOG", std::ios::binary); }
    // Growing the file by truncate writes no data, so 314,572,800 bytes cost almost no disk space.
    // If it failed, the file would stay empty and the scan would be too short to prove anything.
    ASSERT_EQ(truncate((folder.path + "/ZEROS.LOG").c_str(), 300L << 20), 0);
    run_result result = run_tool(folder, "sword\norcs\nzeros.log\nk");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output.find("Scanning"), std::string::npos) << "no progress text in a redirected run";
    // Only the start is compared, up to the processing text; the search above covers the rest of
    // the output, report included.
    EXPECT_EQ(result.output.substr(0, (weapon_prompt + monster_prompt + capture_prompt + processing).size()),
              weapon_prompt + monster_prompt + capture_prompt + processing);
}

}  // namespace
}  // namespace braxmore::e2e
