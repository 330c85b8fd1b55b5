// End-to-end: the weapon and monster files, read or created.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

// Also the exact bytes expected when the tool writes this file itself, so the CRLF line ends
// matter.
const std::string sword_file =
    "You swing\r\nYou smash\r\nYou critically smash\r\nYou surprise smash\r\nYou lunge at\r\n";
// One line for each of the five texts, in the same order. The damages 10, 20 and 30 differ so that
// a figure in the wrong column is seen at once.
const std::string one_of_each =
    "You swing at the orc\nYou smash the orc for 10 damage!\nYou critically smash the orc for 20 damage!\n"
    "You surprise smash the orc for 30 damage!\nYou lunge at the orc\n";

const std::string report_head =
    "This Accuracy Determination done by Kestrin's 'BRAXMORE.EXE' program\n"
    "-------------------------------------------------------------------------------\n"
    "Monster   Total Total Total Total Max Min Max Min Max Min Avg Avg Avg Crit Accy\n"
    "          Swing  Hits Crits Whiff  BS  BS Crt Crt Hit Hit  BS Crt Hit Rate Rate\n"
    "-------------------------------------------------------------------------------\n";
const std::string report_formulas =
    "-------------------------------------------------------------------------------\n"
    "Formula for Accy Rate: ((Total Hits + Total Crits) / Total Swings) * 100\n"
    "Formula for Crit Rate: (Total Crits / Total Swings) * 100 )\n";
// Expected just when there are backstabs to tell of; report_of leaves it out when it gets no rows.
const std::string backstab_head = "Backstab Info:    Successful     Missed\n---------------------------------------\n";
// Used without any monster row: a listed monster that the capture never mentions gets no row of
// its own.
const std::string no_swings = "Totals        0     0     0     0   0   0   0   0   0   0   0   0   0  0.0  0.0\n";

// The report for one monster row (and the same figures as totals), with an optional backstab table.
std::string report_of(const std::string& name, const std::string& figures, const std::string& backstab_rows = "") {
    // Pads or cuts the name to the nine characters of its column: "orc" gets six blanks, and a
    // longer name loses its end. "Totals" with three blanks is nine wide too, so the same figures
    // fit behind both.
    std::string padded = (name + "         ").substr(0, 9);
    // Repeating the figures as totals is right for a single monster row. A report with more rows,
    // or with none, has to be put together by hand.
    std::string report = report_head + padded + figures + "\n" + "Totals   " + figures + "\n" + report_formulas;
    if (!backstab_rows.empty()) report += backstab_head + backstab_rows;
    return report;
}

// What one_of_each gives. Backstabs are not swings, so the miss, the hit and the crit make 3; one
// crit is 33.3 percent, and hit and crit together are 66.7.
const std::string full_row = "     3     1     1     1  30  30  20  20  10  10  30  20  10 33.3 66.7";
// One successful and one missed backstab. Each row is 40 bytes long with its line end, which a
// case further down relies on when it takes the first row with substr(0, 40).
const std::string full_backstabs = "orc                     1             1\nTotals                  1             1\n";
const std::string full_report = report_of("orc", full_row, full_backstabs);
// Ends with the processing text, so a complete run is expected as this string plus a report.
const std::string dialogue = weapon_prompt + monster_prompt + capture_prompt + processing;

struct weapon_case {
    // Says what would be wrong if the case failed, so it reads as the opposite of the behaviour
    // wanted.
    const char* fault;
    std::string weapon_file;
    std::string capture;
    // The report alone; the test puts the dialogue in front.
    std::string report;
};

class WeaponFile : public testing::TestWithParam<weapon_case> {};

// Each case changes the weapon file or the capture and keeps the same answers, so a difference in
// the report comes from how the texts were read. The file is compared afterwards as well, since
// the tool can also write one.
TEST_P(WeaponFile, GivesTheFiveActionTexts) {
    const weapon_case& c = GetParam();
    temp_folder folder;
    folder.write("SWORD.CFG", c.weapon_file);
    folder.write("ORCS.DAT", "orc\r\n");
    folder.write("LOG.TXT", c.capture);
    run_result result = run_tool(folder, "sword\norcs\nlog.txt\nk");
    EXPECT_EQ(result.output, dialogue + c.report) << c.fault;
    EXPECT_EQ(result.status, 0) << c.fault;
    EXPECT_EQ(folder.read("SWORD.CFG"), c.weapon_file) << c.fault << ": a weapon file that was read must not change";
}

// An absent fourth or fifth text matches nothing, but an empty second line is a hit text that fits
// the lines with damage: 10, 20 and 30 become 3 hits averaging 20, and with the miss 4 swings at
// 75.0. "You swing" and 291 x's make 300 characters that match no line, so the miss is lost and 2
// swings remain at 100.0; the texts after it keep their places. The blank after "You swing " is
// part of the text, so "You swingthe orc" does not count. Case counts too: two of three lines
// match "you swing".
INSTANTIATE_TEST_SUITE_P(
    Formats, WeaponFile,
    testing::Values(
        weapon_case{"CRLF line ends kept in the texts", sword_file, one_of_each, full_report},
        weapon_case{"LF line ends read differently",
                    "You swing\nYou smash\nYou critically smash\nYou surprise smash\nYou lunge at\n", one_of_each,
                    full_report},
        weapon_case{"a sixth line read", sword_file + "orc\r\n", one_of_each, full_report},
        weapon_case{"a last line without line end losing its last character",
                    "You swing\nYou smash\nYou critically smash\nYou surprise smash\nYou lunge at", one_of_each,
                    full_report},
        weapon_case{"missing texts of a three-line file matching every line",
                    "You swing\r\nYou smash\r\nYou critically smash\r\n", one_of_each,
                    report_of("orc", "     3     1     1     1   0   0  20  20  10  10   0  20  10 33.3 66.7")},
        weapon_case{"an empty line not giving an empty hit text",
                    "You swing\r\n\r\nYou critically smash\r\nYou surprise smash\r\nYou lunge at\r\n", one_of_each,
                    report_of("orc", "     4     3     0     1   0   0   0   0  30  10   0   0  20  0.0 75.0")},
        weapon_case{"the rest of a 300-character line becoming the next text",
                    "You swing" + std::string(291, 'x') +
                        "\r\nYou smash\r\nYou critically smash\r\nYou surprise smash\r\n"
                        "You lunge at\r\n",
                    one_of_each,
                    report_of("orc", "     2     1     1     0  30  30  20  20  10  10  30  20  10 50.0 100.0",
                              full_backstabs.substr(0, 40) + "Totals                  1             1\n")},
        weapon_case{"trailing blanks of a text dropped", "You swing \r\nx\r\ny\r\nz\r\nw\r\n",
                    "You swingthe orc\nYou swing at the orc\n",
                    report_of("orc", "     1     0     0     1   0   0   0   0   0   0   0   0   0  0.0  0.0")},
        weapon_case{"a lower-case text matched ignoring case", "you swing\r\nx\r\ny\r\nz\r\nw\r\n",
                    "You swing at the orc\nyou swing at the orc\nyou swing at the orc\n",
                    report_of("orc", "     2     0     0     2   0   0   0   0   0   0   0   0   0  0.0  0.0")}));

TEST(WeaponFile, NameIsUpperCased) {
    // All three spellings lead to SWORD.CFG. Had the name not been found, the output would hold
    // the questions for the five texts.
    for (const char* answer : {"sword\n", "Sword\n", "SWORD\n"}) {
        temp_folder folder;
        folder.write("SWORD.CFG", sword_file);
        folder.write("ORCS.DAT", "orc\r\n");
        folder.write("LOG.TXT", one_of_each);
        run_result result = run_tool(folder, std::string(answer) + "orcs\nlog.txt\nk");
        EXPECT_EQ(result.output, dialogue + full_report) << answer;
    }
}

// The question for the hit text stands twice because the typed input answers it first with an
// empty line, which is refused and asked again.
const std::string weapon_creation =
    "Config file [SWORD.CFG] not found...\n"
    "\nPlease enter the string received when you MISS ('You swing')\n"
    "\nPlease enter the string received when you HIT ('You smash')\n"
    "\nPlease enter the string received when you HIT ('You smash')\n"
    "\nPlease enter the string received when you CRIT ('You critically smash')\n"
    "\nPlease enter the string received when you BS ('You surprise smash')\n"
    "\nPlease enter the string received when you miss a BS ('You lunge at')\n";

TEST(WeaponFile, CreatedFromTypedTexts) {
    temp_folder folder;
    folder.write("ORCS.DAT", "orc\r\n");
    folder.write("LOG.TXT", one_of_each);
    // Six lines for five texts; the blank one is the refused answer.
    std::string typed = "You swing\n\nYou smash\nYou critically smash\nYou surprise smash\nYou lunge at\n";
    run_result result = run_tool(folder, "sword\n" + typed + "orcs\nlog.txt\nk");
    EXPECT_EQ(result.output,
              weapon_prompt + weapon_creation + monster_prompt + capture_prompt + processing + full_report);
    EXPECT_EQ(result.status, 0);
    // Typed with plain line feeds, written with CRLF, and without the refused blank line.
    EXPECT_EQ(folder.read("SWORD.CFG"), sword_file);
    // The exact list also shows that no temporary file stays behind.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"LOG.TXT", "ORCS.DAT", "SWORD.CFG"}));

    // The next run reads the file it wrote as the same texts.
    run_result again = run_tool(folder, "sword\norcs\nlog.txt\nk");
    EXPECT_EQ(again.output, dialogue + full_report);
}

TEST(WeaponFile, TypedTextsKeepCaseAndBlanksAndAreCutTo39) {
    temp_folder folder;
    std::string long_text(39, 'L');
    // The first text has blanks at both ends, which must be kept. The second is 4 characters over
    // the limit of 39; "tail" is dropped and does not become the third text, which is "c".
    run_result result = run_tool(folder, "sword\n  Mixed Case  \n" + long_text + "tail\nc\nd\ne\n");
    EXPECT_EQ(folder.read("SWORD.CFG"), "  Mixed Case  \r\n" + long_text + "\r\nc\r\nd\r\ne\r\n");
    // The weapon file is complete after the fifth text, so it stays although the run ends with an
    // error at the next prompt.
    EXPECT_EQ(result.status, 99) << "input ends at the monster prompt";
}

struct unusable_case {
    const char* fault;
    std::string input;
    // A directory can be found but not read as a file, so it tells "exists but unusable" apart
    // from "absent".
    std::string directory;  // made under this name
    std::string expected_output;
};

// Absent and unreadable must stay two different outcomes: the first leads to creating the file,
// the second to an abort. Lower-case "sword.cfg" is found too, though the message gives the name
// in upper case.
TEST(SetupFiles, ExistingButUnreadableFileIsNeverOverwritten) {
    const unusable_case cases[] = {
        {"a directory named like the weapon file replaced", "sword\n", "SWORD.CFG",
         weapon_prompt + "Unable to open Config file [SWORD.CFG]!\nAborting...\n"},
        {"a directory in another case replaced", "sword\n", "sword.cfg",
         weapon_prompt + "Unable to open Config file [SWORD.CFG]!\nAborting...\n"},
        {"a directory named like the monster file replaced", "sword\norcs\n", "ORCS.DAT",
         weapon_prompt + monster_prompt + "Unable to open monster file: ORCS.DAT\nAborting...\n"},
    };
    for (const unusable_case& c : cases) {
        temp_folder folder;
        // The monster case needs a good weapon file to get past the first prompt. In the other two
        // the directory takes that name, and a file written there would make mkdir fail or be
        // found in its place.
        if (c.directory != "SWORD.CFG" && c.directory != "sword.cfg") folder.write("SWORD.CFG", sword_file);
        ASSERT_EQ(mkdir((folder.path + "/" + c.directory).c_str(), 0755), 0);
        // The extra lines would be taken as texts or names if the tool began to create the file.
        // The exact output shows that it did not ask for them.
        run_result result = run_tool(folder, c.input + "typed\ntexts\n");
        EXPECT_EQ(result.output, c.expected_output) << c.fault;
        EXPECT_EQ(result.status, 99) << c.fault;
        struct stat status {};
        EXPECT_EQ(stat((folder.path + "/" + c.directory).c_str(), &status), 0);
        // Still a directory after the run, so it was not removed or replaced by a file.
        EXPECT_TRUE(S_ISDIR(status.st_mode)) << c.fault;
    }
}

// The folder NODIR does not exist, so the file is first reported as not found and then cannot be
// made. That must come out before the first question, or the user would type five texts for
// nothing.
TEST(SetupFiles, WeaponFileThatCannotBeCreatedAbortsBeforeAnyText) {
    temp_folder folder;
    run_result result = run_tool(folder, "nodir/x\nYou swing\n");
    EXPECT_EQ(result.output, weapon_prompt +
                                 "Config file [NODIR/X.CFG] not found...\n"
                                 "Unable to open Config file [NODIR/X.CFG]!\nAborting...\n");
    EXPECT_EQ(result.status, 99);
}

// Two of five texts are given, so the run stops at the third question. A half-written weapon file
// would be read by the next run as one with missing texts.
TEST(SetupFiles, EndOfInputWhileTypingLeavesNoFile) {
    temp_folder folder;
    run_result result = run_tool(folder, "sword\nYou swing\nYou smash\n");
    EXPECT_EQ(result.status, 99);
    std::string output = result.output;
    const std::string tail = "('You critically smash')\n\nEnd of input\nAborting...\n";
    // Sizes are unsigned: with a shorter output the subtraction below would wrap to a huge number
    // and substr would throw.
    ASSERT_GE(output.size(), tail.size());
    EXPECT_EQ(output.substr(output.size() - tail.size()), tail);
    EXPECT_EQ(folder.names(), std::vector<std::string>{}) << "no SWORD.CFG and no temporary file";
}

TEST(SetupFiles, FatalSignalWhileTypingLeavesNoFile) {
    // Each signal gets its own folder and process, so a file left by one cannot be blamed on
    // another.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        temp_folder folder;
        running_tool tool = start_tool(folder);
        send(tool, "sword\nYou swing\nYou smash\n");
        // Once the third question is out, two texts have been read and the tool is in the middle
        // of typing. A signal sent sooner might arrive before there is anything to clean up.
        ASSERT_TRUE(wait_for_output_end(tool, "('You critically smash')\n"));
        kill(tool.pid, signal_number);
        run_result result = finish(tool);
        // Checks the signal and not a status: cleaning up must not turn the death into an ordinary
        // exit, or a calling shell could not tell that the run was interrupted.
        EXPECT_EQ(result.signal, signal_number) << "dies by the signal itself";
        EXPECT_EQ(folder.names(), std::vector<std::string>{}) << "signal " << signal_number;
    }
}

// Shown when the monster file is absent, after the message that it could not be opened.
const std::string monster_instructions =
    "Enter names for up to 50 monsters to analyze\n"
    "Note: CASE counts!  Enter EXACTLY as they appear in game\n"
    "However, do not include things like nasty, mean, etc...\n"
    "Example: nasty dark avenger would be entered as 'dark avenger'\n"
    "Hit Enter on a blank line to stop, or enter on FIRST line to abort program!\n";

// Gives "m01", "m02" and so on. The line end is a parameter because names are typed with LF, while
// files are mostly given with CRLF. Two digits keep the names equally long up to 99, and none is
// then part of another.
std::string numbered_names(int count, const std::string& line_end) {
    std::string names;
    for (int index = 1; index <= count; ++index) {
        char name[16];  // room for any int, as -O0 cannot tell the range
        std::snprintf(name, sizeof name, "m%02d", index);
        names.append(name).append(line_end);
    }
    return names;
}

struct monster_case {
    const char* fault;
    std::string monster_file;
    std::string capture;
    // Includes the remaining dialogue when the run goes on, or the abort text when the list is
    // refused.
    std::string expected_tail;  // what follows the monster prompt
    int status;
};

class MonsterFile : public testing::TestWithParam<monster_case> {};

// The monster file is compared after the run too: reading it, or refusing it, must not change it.
TEST_P(MonsterFile, GivesTheList) {
    const monster_case& c = GetParam();
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("BIG.DAT", c.monster_file);
    folder.write("LOG.TXT", c.capture);
    run_result result = run_tool(folder, "sword\nbig\nlog.txt\nk");
    EXPECT_EQ(result.output, weapon_prompt + monster_prompt + c.expected_tail) << c.fault;
    EXPECT_EQ(result.status, c.status) << c.fault;
    EXPECT_EQ(folder.read("BIG.DAT"), c.monster_file) << c.fault;
}

// Comes straight after the monster prompt; the capture file is not asked for.
const std::string too_many =
    "The program has detected more than 50 monster\nnames in monster file: [BIG.DAT]!\nAborting...\n";

// Fifty names are the limit, and a 51st line is too many even if it is empty or has no line end. A
// blank line within the limit is an empty name, which is found in any line: the bat, on no list,
// is counted under it. Byte 26 ends the list, so the rat after it is unknown. An empty file is
// accepted and gives zero totals. A name longer than 79 characters is cut, the rest of its line is
// dropped, and its row shows the first nine letters.
INSTANTIATE_TEST_SUITE_P(
    Lists, MonsterFile,
    testing::Values(
        monster_case{"50 names refused", numbered_names(50, "\r\n"), "You swing at m50\n",
                     capture_prompt + processing +
                         report_of("m50", "     1     0     0     1   0   0   0   0   0   0   0   0   0  0.0  0.0"),
                     0},
        monster_case{"51 lines accepted", numbered_names(51, "\r\n"), "", too_many, 99},
        monster_case{"an empty 51st line accepted", numbered_names(50, "\r\n") + "\r\n", "", too_many, 99},
        monster_case{"a 51st line without line end accepted", numbered_names(50, "\n") + "x", "", too_many, 99},
        monster_case{"a blank line not an empty name", "orc\r\n\r\nrat\r\n", "You swing at the bat\n",
                     capture_prompt + processing +
                         report_of("", "     1     0     0     1   0   0   0   0   0   0   0   0   0  0.0  0.0"),
                     0},
        monster_case{"names read past a byte 26", "orc\r\n\x1arat\r\n", "You swing at the rat\n",
                     capture_prompt + processing + report_head + no_swings + report_formulas, 0},
        monster_case{"an empty file refused", "", "You swing at the rat\n",
                     capture_prompt + processing + report_head + no_swings + report_formulas, 0},
        monster_case{"a long name not cut to 79, or its rest a further name",
                     std::string(79, 'n') + "rest of it\r\nrest\r\n", "You swing at " + std::string(79, 'n') + "\n",
                     capture_prompt + processing + report_head + std::string(9, 'n') +
                         "     1     0     0     1   0   0   0   0   0   0   0   0   0  0.0  0.0\n" +
                         "Totals        1     0     0     1   0   0   0   0   0   0   0   0   0  0.0  0.0\n" +
                         report_formulas,
                     0}));

struct typing_case {
    const char* fault;
    // Begins with the monster names but also holds the capture name and the key, so a list that
    // ends too early or too late changes what those later lines answer.
    std::string typed;  // after the monster file name
    std::string expected_tail;
    int status;
    // Everything in the folder after the run, in sorted order. Whether ORCS.DAT is in the list
    // says whether it should have been written.
    std::vector<std::string> files;
    // Left empty where no file is expected; the bytes are then not compared, and the folder
    // listing covers its absence.
    std::string monster_file;  // expected bytes of ORCS.DAT, when written
};

class TypedMonsters : public testing::TestWithParam<typing_case> {};

// ORCS.DAT is not written beforehand, which is what leads the tool to ask for names. Answers and
// capture are the same in each case up to the typed part.
TEST_P(TypedMonsters, ListAndFile) {
    const typing_case& c = GetParam();
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("LOG.TXT", "You swing at the orc\n");
    run_result result = run_tool(folder, "sword\norcs\n" + c.typed);
    EXPECT_EQ(result.output, weapon_prompt + monster_prompt + "Unable to open monster file: ORCS.DAT\n\n" +
                                 monster_instructions + c.expected_tail)
        << c.fault;
    EXPECT_EQ(result.status, c.status) << c.fault;
    EXPECT_EQ(folder.names(), c.files) << c.fault;
    if (!c.monster_file.empty()) {
        EXPECT_EQ(folder.read("ORCS.DAT"), c.monster_file) << c.fault;
    }
}

// One miss and nothing else: "You swing at the orc" counted once.
const std::string orc_row = "     1     0     0     1   0   0   0   0   0   0   0   0   0  0.0  0.0";

// A blank first name aborts without a word and writes nothing, but once a name is in, a blank line
// or the end of input closes the list and the file is written. "dark avenger" and "orc" with CRLF
// make 14 + 5 = 19 bytes. Three blanks are kept as a name, which the capture line does not
// contain, so orc gets the row. The fiftieth name closes the list by itself, so the next line,
// "log.txt", already answers the capture prompt. Of 38 o's and "rc" the last two letters are
// dropped, not taken as a further name.
INSTANTIATE_TEST_SUITE_P(
    Typing, TypedMonsters,
    testing::Values(
        typing_case{"a blank first name written or not aborting", "\nlog.txt\n", "", 99, {"LOG.TXT", "SWORD.CFG"}, ""},
        typing_case{"end of input at the first name written",
                    "",
                    "\nEnd of input\nAborting...\n",
                    99,
                    {"LOG.TXT", "SWORD.CFG"},
                    ""},
        typing_case{"two names not 19 bytes",
                    "dark avenger\norc\n\nlog.txt\nk",
                    capture_prompt + processing + report_of("orc", orc_row),
                    0,
                    {"LOG.TXT", "ORCS.DAT", "SWORD.CFG"},
                    "dark avenger\r\norc\r\n"},
        typing_case{"end of input after a name not ending the list",
                    "orc\n",
                    capture_prompt + "\nEnd of input\nAborting...\n",
                    99,
                    {"LOG.TXT", "ORCS.DAT", "SWORD.CFG"},
                    "orc\r\n"},
        typing_case{"a name of blanks dropped",
                    "   \norc\n\nlog.txt\nk",
                    capture_prompt + processing + report_of("orc", orc_row),
                    0,
                    {"LOG.TXT", "ORCS.DAT", "SWORD.CFG"},
                    "   \r\norc\r\n"},
        typing_case{"50 names needing a blank line",
                    numbered_names(50, "\n") + "log.txt\nk",
                    capture_prompt + processing + report_head + no_swings + report_formulas,
                    0,
                    {"LOG.TXT", "ORCS.DAT", "SWORD.CFG"},
                    numbered_names(50, "\r\n")},
        typing_case{"a typed name not cut to 38",
                    std::string(38, 'o') + "rc\n\nlog.txt\nk",
                    capture_prompt + processing + report_head + no_swings + report_formulas,
                    0,
                    {"LOG.TXT", "ORCS.DAT", "SWORD.CFG"},
                    std::string(38, 'o') + "\r\n"}));

}  // namespace
}  // namespace braxmore::e2e
