// End-to-end: the places where a figure or a message could be wrong without a sound, each held
// to what is true: exports, names of standard input, encodings, and the messages of faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

// Passing arguments keeps the tool out of its dialogue, so input is not a set of answers: it is
// capture text, read where the arguments name "-".
run_result run_command(const temp_folder& folder, const std::vector<std::string>& arguments,
                       const std::string& input = "") {
    return run_tool(folder, input, output_to::capture, arguments);
}

// The samples come from the source tree's examples folder, so the rows expected below depend on
// their contents: editing an example can break these tests.
void write_samples(const temp_folder& folder) {
    for (const char* name : {"SWORD.CFG", "ORCS.DAT", "FIGHT.LOG"}) {
        folder.write(name, read_source_file(std::string("examples/") + name));
    }
}

// A backstab is not a swing, so a monster that was only backstabbed has nothing to divide by. The
// exports must leave such averages and rates empty or null, because a 0 would read as a measured
// rate.
TEST(Trust, RatesOfARowWithoutSwingsAreEmpty) {
    temp_folder folder;
    write_samples(folder);
    const run_result csv = run_command(folder, {"--format=csv", "sword", "orcs", "fight.log"});
    // The row starts with four zero counts, then 61 as both largest and smallest backstab. The
    // four empty fields after the average of 61 are the crit and hit averages and the two rates.
    // The leading line end pins the match to the start of a row.
    EXPECT_NE(csv.output.find("\r\ngoblin,0,0,0,0,61,61,,,,,61,,,,,1,0,,,,,61,0,,,\r\n"), std::string::npos)
        << csv.output;
    const run_result json = run_command(folder, {"--format=json", "sword", "orcs", "fight.log"});
    EXPECT_NE(json.output.find("\"avg_hit\": null, \"crit_rate\": null, \"accuracy_rate\": null, \"backstabs\": 1"),
              std::string::npos)
        << json.output;
    // The sample's totals include other monsters' swings, so a capture of one single backstab is
    // needed to bring the Totals row to zero swings.
    folder.write("bs.log", "You surprise the goblin and stab it for 61 damage!\n");
    const run_result totals = run_command(folder, {"--format=csv", "sword", "orcs", "bs.log"});
    EXPECT_NE(totals.output.find("\r\nTotals,0,0,0,0,61,61,,,,,61,,,,,1,0,,,,,61,0,,,\r\n"), std::string::npos)
        << "the totals too: " << totals.output;
    // The table has fixed columns and no way to show an absent figure, so it prints 0 and 0.0
    // where CSV leaves the field empty.
    const run_result table = run_command(folder, {"sword", "orcs", "bs.log"});
    EXPECT_NE(table.output.find("Totals        0     0     0     0  61  61   0   0   0   0  61   0   0  0.0  0.0\n"),
              std::string::npos)
        << "the table keeps 0.0: " << table.output;
}

TEST(Trust, PatternFileAveragesAndRatesAreExact) {
    temp_folder folder;
    folder.write("w.pat", "hit: You hit {monster} for {damage}\nmiss: You miss {monster}.\n");
    // The orc damages are chosen to defeat 32-bit floats: 33554433 is 2 to the 25th plus 1, and
    // the average (33554433 + 1) / 2 = 16777217 is 2 to the 24th plus 1; neither fits a 24-bit
    // mantissa. The rat has 2 hits and 6 misses, so 8 swings.
    folder.write("c.log",
                 "You hit orc for 33554433\nYou hit orc for 1\nYou hit rat for 1\nYou hit rat for 2\n"
                 "You miss rat.\nYou miss rat.\nYou miss rat.\nYou miss rat.\nYou miss rat.\nYou miss rat.\n");
    const run_result csv = run_command(folder, {"--format=csv", "w.pat", "c.log"});
    EXPECT_NE(csv.output.find("\r\norc,2,2,0,0,,,,,33554433,1,,,16777217,0,100,"), std::string::npos) << csv.output;
    // The rat averages (1 + 2) / 2 = 1.5 and hits 2 of 8 swings, which is 25. Whole rates are
    // written without a decimal part.
    EXPECT_NE(csv.output.find("\r\nrat,8,2,0,6,,,,,2,1,,,1.5,0,25,"), std::string::npos) << csv.output;
    const run_result json = run_command(folder, {"--format=json", "w.pat", "c.log"});
    // The totals come from the sum, not from averaging the two rows: 33554437 / 4 hits =
    // 8388609.25, and 4 hits in 10 swings give 40.
    EXPECT_NE(json.output.find("\"avg_hit\": 8388609.25, \"crit_rate\": 0, \"accuracy_rate\": 40,"), std::string::npos)
        << json.output;
    const run_result table = run_command(folder, {"w.pat", "c.log"});
    // The table shows averages as whole numbers. The hit columns are wide in this row as well,
    // because the orc's eight-digit figures widen them for the whole table.
    EXPECT_NE(
        table.output.find("\nrat           8     2     0     6   0   0   0   0        2   1   0   0        2  0.0  "
                          "25.0\n"),
        std::string::npos)
        << "1.5 shown as 2, the even one: " << table.output;
    EXPECT_NE(
        table.output.find("\norc           2     2     0     0   0   0   0   0 33554433   1   0   0 16777217  0.0 "
                          "100.0\n"),
        std::string::npos)
        << table.output;
    // In a weapon file the first line is the miss text and the second the hit text, hence "You
    // hit" on line two.
    folder.write("W.CFG", "You miss\nYou hit\n");
    folder.write("M.DAT", "orc\n");
    folder.write("d.log", "You hit orc for 999 damage\nYou hit orc for 998 damage\nYou hit orc for 998 damage\n");
    const run_result weapon = run_command(folder, {"--format=csv", "w", "m", "d.log"});
    // The average is 2995 / 3. A 32-bit float carries about seven significant digits, which gives
    // 998.3333; computing this path in double would print more digits and change the export.
    EXPECT_NE(weapon.output.find("\r\norc,3,3,0,0,,,,,999,998,,,998.3333,0,100,"), std::string::npos)
        << "a weapon file keeps its 32-bit figures: " << weapon.output;
}

// Spreadsheets may run a cell that begins with a formula sign, and monster names come straight
// from the capture. An apostrophe in front makes the cell plain text.
TEST(Trust, CsvGuardsEveryFieldASpreadsheetWouldEvaluate) {
    struct guard_case {
        const char* name;
        const char* field;  // as the CSV row begins
    };
    // Leading blanks do not hide a formula sign, so " =1+1" is guarded too. The tab is first
    // escaped to a backslash and a "t", after which the field no longer starts with a risky
    // character. A sign inside a name, or a blank before a letter, needs no guard.
    const guard_case cases[] = {
        {"=1+1", "'=1+1,"}, {" =1+1", "' =1+1,"}, {"  @SUM(A1)", "'  @SUM(A1),"},
        {"-", "'-,"},       {"+3", "'+3,"},       {"\tx", "\\tx,"},
        {"a=b", "a=b,"},    {" a", " a,"},
    };
    for (const guard_case& c : cases) {
        temp_folder folder;
        // The angle brackets mark where the name starts and ends, so that its leading blanks reach
        // the export and can be checked.
        folder.write("w.pat", "hit: You hit <{monster}> for {damage}\n");
        folder.write("c.log", std::string("You hit <") + c.name + "> for 3\n");
        const run_result result = run_command(folder, {"--format=csv", "w.pat", "c.log"});
        // The field is followed by one swing and one hit, which shows that the row was counted
        // under this very name.
        EXPECT_NE(result.output.find(std::string("\r\n") + c.field + "1,1,"), std::string::npos)
            << c.name << ": " << result.output;
    }
}

TEST(Trust, NamesFromTheCaptureAreShownEscapedAndByDisplayWidth) {
    struct shown_case {
        const char* fault;
        std::string name;     // as the capture writes it
        std::string shown;    // as the table and CSV show it
        // Given by hand because it differs from the byte length: the accented "été"-like case
        // takes 6 bytes but 3 columns, and the two wide characters take 6 bytes but 4 columns.
        std::size_t columns;  // the display columns it takes
    };
    // Control bytes become four visible characters each, so "orc", one escaped byte and "[31m"
    // take 3 + 4 + 4 = 11 columns. A backslash is doubled, so that a name holding a real backslash
    // cannot be mistaken for an escape.
    const shown_case cases[] = {
        {"an escape sequence that drives the terminal", "orc\x1b[31m", "orc\\x1b[31m", 11},
        {"a C1 control in UTF-8", "orc\xc2\x9bx", "orc\\xc2\\x9bx", 12},
        {"a lone C1 byte", "orc\x9b", "orc\\x9b", 7},
        {"a backslash", "a\\b", "a\\\\b", 4},
        {"wide characters padded by their columns", "\xe6\xbc\xa2\xe5\xad\x97", "\xe6\xbc\xa2\xe5\xad\x97", 4},
        {"a combining mark taking no column", "e\xcc\x81t\xc3\xa9", "e\xcc\x81t\xc3\xa9", 3},
        {"a name past the old nine columns in full", "muscular mountain lion", "muscular mountain lion", 22},
    };
    for (const shown_case& c : cases) {
        temp_folder folder;
        folder.write("w.pat", "hit: You hit <{monster}> for {damage}\n");
        folder.write("c.log", "You hit <" + c.name + "> for 3\n");
        const run_result table = run_command(folder, {"w.pat", "c.log"});
        // The name column is at least 9 wide. Taking the larger of 9 and the width before
        // subtracting keeps the unsigned result from wrapping: a width of 4 gives 5 blanks, a
        // width of 11 gives none. The count of 1 then stands right-aligned in six columns.
        const std::string row = c.shown + std::string(std::max<std::size_t>(9, c.columns) - c.columns, ' ') + "     1";
        EXPECT_NE(table.output.find("\n" + row + " "), std::string::npos) << c.fault << ":\n" << table.output;
        const run_result csv = run_command(folder, {"--format=csv", "w.pat", "c.log"});
        EXPECT_NE(csv.output.find("\r\n" + c.shown + ",1,"), std::string::npos) << c.fault << ":\n" << csv.output;
    }
}

// With a weapon file the name column stays at nine and longer names are cut, unlike the
// pattern-file table, which widens. The cut is made on the escaped text, where an escape counts as
// one piece.
TEST(Trust, AWeaponFileTableCutsANameToItsColumnNeverInsideAnEscape) {
    temp_folder folder;
    folder.write("W.CFG", "You miss\n");
    // The literal is split after \x01 because a hex escape takes in each hex digit that follows,
    // and "cdef" would become part of it.
    folder.write("M.DAT",
                 "abcdef\x1bz\nab\x01"
                 "cdefgh\n");
    folder.write("c.log",
                 "You miss abcdef\x1bz\nYou miss ab\x01"
                 "cdefgh\n");
    const run_result table = run_command(folder, {"w", "m", "c.log"});
    // Six letters plus a four-column escape make 10, one too many, so the escape is dropped whole
    // and the name is padded to nine.
    EXPECT_NE(table.output.find("\nabcdef        1     0     0     1"), std::string::npos) << table.output;
    // Here the escape fits: 2 + 4 + 3 columns make exactly nine, and "fgh" is cut.
    EXPECT_NE(table.output.find("\nab\\x01cde     1     0     0     1"), std::string::npos) << table.output;
}

// A bare "-" would be a poor label for a reader of the report, so the three formats must show the
// name that the messages use.
TEST(Trust, ByFileNamesStandardInputAsMessagesDo) {
    temp_folder folder;
    write_samples(folder);
    const std::string input = "You slash the orc for 5 damage!\n";
    const run_result table = run_command(folder, {"--by-file", "sword", "orcs", "-"}, input);
    // Only the first line is compared, since the heading of a file's part comes before its table.
    EXPECT_EQ(table.output.substr(0, table.output.find('\n')), "==> (standard input) <==");
    const run_result csv = run_command(folder, {"--by-file", "--format=csv", "sword", "orcs", "-"}, input);
    EXPECT_NE(csv.output.find("\r\n(standard input),orc,1,1,"), std::string::npos) << csv.output;
    const run_result json = run_command(folder, {"--by-file", "--format=json", "sword", "orcs", "-"}, input);
    EXPECT_NE(json.output.find("{\"file\": \"(standard input)\","), std::string::npos) << json.output;
}

struct message_case {
    const char* fault;
    std::vector<std::string> arguments;
    std::string pattern_file;  // written as w.pat when not empty
    // Compared for equality, so a second message or an extra warning fails the case as well.
    std::string message;       // the whole of standard error
    // Wrong arguments end with 2, and a fault inside a pattern file ends with 99.
    int status;
};

TEST(Trust, EachMessageSaysWhatIsTrue) {
    const message_case cases[] = {
        {"an empty interval printed as 'not ; try'",
         {"--follow", "--interval=", "w.pat", "c.log"},
         "hit: a {monster}\n",
         "braxmore: --interval needs a number of seconds from 0.05 to 3600; try 'braxmore --help'\n",
         2},
        {"two captures to follow said to be standard input",
         {"--follow", "w.pat", "c.log", "d.log"},
         "hit: a {monster}\n",
         "braxmore: --follow follows one capture file, not 2; try 'braxmore --help'\n",
         2},
        {"a zero byte after the kind hidden",
         {"w.pat", "c.log"},
         std::string("hit\0: a {monster}\n", 19),
         "braxmore: w.pat:1: unknown kind 'hit\\x00' (miss, avoid, hit, crit, backstab, missed-backstab or a kind "
         "declared with 'kind:')\n",
         99},
        {"a long line said to be too much text",
         {"w.pat", "c.log"},
         "hit: a {monster}\nmiss: " + std::string(65537, 'm') + "\n",
         "braxmore: w.pat:2: the line is longer than 65536 bytes\n",
         99},
        {"{damage} twice taken and never matched",
         {"w.pat", "c.log"},
         "hit: a {monster} {damage}{damage}\n",
         "braxmore: w.pat:1: the template has {damage} twice\n",
         99},
    };
    for (const message_case& c : cases) {
        temp_folder folder;
        if (!c.pattern_file.empty()) folder.write("w.pat", c.pattern_file);
        folder.write("c.log", "a rat\n");
        const run_result result = run_command(folder, c.arguments);
        EXPECT_EQ(result.error_output, c.message) << c.fault;
        // A refused run must leave standard output empty, so that a redirected report file never
        // holds part of a report or a message.
        EXPECT_EQ(result.output, "") << c.fault;
        EXPECT_EQ(result.status, c.status) << c.fault;
    }
}

struct file_case {
    const char* fault;
    std::vector<std::pair<std::string, std::string>> files;  // name and bytes
    std::vector<std::string> arguments;
    std::string message;  // the whole of standard error
    int status;
};

TEST(Trust, FilesFromOtherEditorsAreReadOrRefusedByName) {
    // Each ASCII character is followed by a zero byte, which is little-endian UTF-16 without a
    // mark: 7 characters, 14 bytes. The length must be passed, or the string would end after the
    // "h".
    const std::string utf16_hit = std::string("h\0i\0t\0:\0 \0a\0\n\0", 14);
    const std::string rules = "hit: You hit {monster} for {damage}\n";
    // A kept byte-order mark would stick to the first rule, text or name, which would then fail or
    // never match. The .pat.txt cases show that the content gives a pattern file away and that
    // --patterns settles the question. "You hit: the" has a colon but no kind before it, so that
    // file is still read as a weapon file.
    const file_case cases[] = {
        {"a byte-order mark before a pattern file's first rule",
         {{"w.pat", "\xef\xbb\xbf" + rules}},
         {"w.pat", "c.log"},
         "",
         0},
        {"a byte-order mark before a weapon file's first text",
         {{"W.CFG", "\xef\xbb\xbfYou hit\n"}, {"M.DAT", "\xef\xbb\xbforc\n"}},
         {"w", "m", "c.log"},
         "",
         0},
        {"a UTF-16 pattern file read as kinds",
         {{"w.pat", utf16_hit}},
         {"w.pat", "c.log"},
         "braxmore: 'w.pat' is UTF-16; save it as UTF-8\n",
         99},
        {"a UTF-16 pattern file with its mark",
         {{"w.pat", "\xff\xfe" + utf16_hit}},
         {"w.pat", "c.log"},
         "braxmore: 'w.pat' is UTF-16; save it as UTF-8\n",
         99},
        {"a UTF-16 weapon file",
         {{"W.CFG", utf16_hit}, {"M.DAT", "orc\n"}},
         {"w", "m", "c.log"},
         "braxmore: 'W.CFG' is UTF-16; save it as UTF-8\n",
         99},
        {"a UTF-16 monster file",
         {{"W.CFG", "You hit\n"}, {"M.DAT", utf16_hit}},
         {"w", "m", "c.log"},
         "braxmore: 'M.DAT' is UTF-16; save it as UTF-8\n",
         99},
        {"a pattern file named .pat.txt taken for a weapon file with one capture",
         {{"w.pat.txt", "# mine\n\n" + rules}},
         {"w.pat.txt", "c.log"},
         "braxmore: 'w.pat.txt' looks like a pattern file; name it with .pat or give it as --patterns=FILE\n",
         2},
        {"... and with two, read as a monster file",
         {{"w.pat.txt", "then crit: x\n" + rules}},
         {"w.pat.txt", "c.log", "c.log"},
         "braxmore: 'w.pat.txt' looks like a pattern file; name it with .pat or give it as --patterns=FILE\n",
         2},
        {"--patterns names a pattern file whatever its name",
         {{"w.pat.txt", rules}},
         {"--patterns=w.pat.txt", "c.log"},
         "",
         0},
        {"a weapon file whose text has a colon stays a weapon file",
         {{"W.CFG", "You hit: the\n"}, {"M.DAT", "orc\n"}},
         {"--format=csv", "w", "m", "c.log"},
         "braxmore: warning: the miss text 'You hit: the' never occurred\n",
         0},
        {"a rule that never matched for the blank an editor left",
         {{"w.pat", "hit: You hit {monster} for {damage} \n"}},
         {"w.pat", "c.log"},
         "braxmore: warning: 'w.pat', line 1: the rule never matched (it ends in a blank)\n",
         0},
    };
    for (const file_case& c : cases) {
        temp_folder folder;
        for (const auto& [name, bytes] : c.files) folder.write(name, bytes);
        // The line has no line feed, so these cases also need a capture's last line to count when
        // it ends with the file.
        folder.write("c.log", "You hit orc for 5");
        const run_result result = run_command(folder, c.arguments);
        EXPECT_EQ(result.error_output, c.message) << c.fault;
        EXPECT_EQ(result.status, c.status) << c.fault;
        // An empty standard error alone could also mean that nothing was read; the monster's row
        // shows that the files were really used.
        if (c.message.empty()) {
            EXPECT_NE(result.output.find("orc"), std::string::npos) << c.fault << ": " << result.output;
        }
    }
}

// Once a pattern file lists monsters, a line whose monster text holds none of them counts for
// nothing. "vicar" does not match the listed "Vicar", so the tool has to explain both the missing
// monster and the lost lines.
TEST(Trust, AListedMonsterInAnotherLetterCaseIsHinted) {
    temp_folder folder;
    folder.write("w.pat", "hit: You hit {monster} for {damage}\nmonster: Vicar\nmonster: acolyte\n");
    folder.write("c.log", "You hit vicar for 3\nYou hit acolyte for 4\n");
    for (const char* jobs : {"--jobs=1", "--jobs=3"}) {
        const run_result result = run_command(folder, {jobs, "w.pat", "c.log", "c.log"});
        EXPECT_EQ(result.error_output,
                  "braxmore: warning: the monster 'Vicar' never occurred; it does occur in another letter case, and "
                  "letter case counts\n"
                  "braxmore: warning: 2 lines matched a rule but counted for nothing: no listed monster was in their "
                  "monster text\n")
            << jobs;
    }
}

TEST(Trust, AByteOrderMarkBeforeACapturesFirstLineIsPassedOver) {
    temp_folder folder;
    // The template begins with {monster}, so a mark that was not skipped would become part of the
    // first name and give a separate row beside "rat".
    folder.write("w.pat", "hit: {monster} is hit for {damage}\n");
    const std::string capture = "\xef\xbb\xbfrat is hit for 5\nbat is hit for 6\n";
    folder.write("c.log", capture);
    // Each set of options can take another way through the scan, and the mark has to be passed
    // over on each of them.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--jobs=1"}, {"--jobs=7"}, {"--explain", "--format=csv"}, {"--strip-ansi"}}) {
        std::vector<std::string> arguments = options;
        // The capture is read once as a file and once from standard input, both starting with the
        // mark, so the two rats must meet in one row with 2 swings.
        arguments.insert(arguments.end(), {"--format=csv", "w.pat", "c.log", "-"});
        const run_result result = run_command(folder, arguments, capture);
        EXPECT_NE(result.output.find("\r\nrat,2,2,"), std::string::npos) << options[0] << ":\n" << result.output;
        EXPECT_EQ(result.output.find("\xef\xbb\xbf"), std::string::npos) << options[0];
    }
    const run_result explained = run_command(folder, {"--explain", "--format=csv", "w.pat", "c.log"});
    EXPECT_EQ(explained.error_output.substr(0, explained.error_output.find('\n')),
              "c.log:1: hit 'rat' 5 (w.pat:1): rat is hit for 5")
        << "line numbers stay";
}

TEST(Trust, CapturesInOtherEncodingsAreWarnedOf) {
    struct encoding_case {
        const char* fault;
        std::string pattern_file;
        std::string capture;
        std::string warning;  // the last line of standard error; empty for none
    };
    const std::string rules = "hit: You hit {monster} for {damage}\n";
    // Twelve characters of two bytes each, so 24 bytes; as above, the length is needed because of
    // the zero bytes.
    const std::string utf16 = std::string("Y\0o\0u\0 \0h\0i\0t\0 \0r\0a\0t\0\n\0", 24);
    // The code page warning needs two things at once: a listed name beyond ASCII and a capture
    // whose high bytes contain no valid UTF-8. One proper UTF-8 name silences it, and so does a
    // list of plain ASCII names. A byte 26 ends the capture, so bytes after it must not be judged.
    const encoding_case cases[] = {
        {"a UTF-16 capture counting nothing in silence", rules, utf16,
         "braxmore: warning: 'c.log' is UTF-16: save it as UTF-8 (nothing in it can match)"},
        {"a UTF-16 capture with its mark", rules, "\xff\xfe" + utf16,
         "braxmore: warning: 'c.log' is UTF-16: save it as UTF-8 (nothing in it can match)"},
        {"a Windows-1252 capture for UTF-8 names", rules + "monster: Ren\xc3\xa9\n",
         "You hit Ren\xe9 for 5\nYou hit Ren\xe9 for 6\n",
         "braxmore: warning: 'c.log' has bytes of 128 or more but no UTF-8: it may be in a Windows code page, and "
         "names beyond ASCII will not match"},
        {"a UTF-8 capture for UTF-8 names: no warning", rules + "monster: Ren\xc3\xa9\n",
         "You hit Ren\xc3\xa9 for 5\nYou hit Ren\xe9 for 6\n", ""},
        {"a Windows-1252 capture for ASCII names: no warning", rules + "monster: orc\n",
         "You hit orc for 5\nYou hit Ren\xe9 for 6\n", ""},
        {"bytes of 128 or more only after a byte 26", rules + "monster: Ren\xc3\xa9\n",
         "You hit orc for 5\n\x1aYou hit Ren\xe9 for 6\n", ""},
    };
    {  // standard input, which the scan's first bytes judge
        // Standard input cannot be opened again to look at its encoding, so it gets a run of its
        // own here.
        temp_folder folder;
        folder.write("w.pat", rules);
        const run_result piped = run_command(folder, {"w.pat", "-"}, utf16);
        EXPECT_NE(piped.error_output.find(
                      "braxmore: warning: '(standard input)' is UTF-16: save it as UTF-8 (nothing in it can match)\n"),
                  std::string::npos)
            << piped.error_output;
    }
    for (const encoding_case& c : cases) {
        temp_folder folder;
        folder.write("w.pat", c.pattern_file);
        folder.write("c.log", c.capture);
        const run_result result = run_command(folder, {"w.pat", "c.log"});
        // Searching for an empty string succeeds at position 0, so the cases without a warning
        // look for the UTF-16 text instead and expect not to find it.
        const std::size_t found = result.error_output.find(c.warning.empty() ? "is UTF-16" : c.warning);
        if (c.warning.empty()) {
            EXPECT_EQ(result.error_output.find("no UTF-8"), std::string::npos)
                << c.fault << ": " << result.error_output;
            EXPECT_EQ(found, std::string::npos) << c.fault;
        } else {
            EXPECT_NE(found, std::string::npos) << c.fault << ": " << result.error_output;
        }
        // These are warnings only: the report is still made and the status stays 0.
        EXPECT_EQ(result.status, 0) << c.fault;
    }
}

// Rows named by the scan past 1,000 names: the rows are those of the captures read in order, for
// every thread count and by file, though a capture met more new names than a list holds.
TEST(Trust, RowsPastAThousandNamesAreTheSameForEveryThreadCount) {
    temp_folder folder;
    folder.write("w.pat", "hit: You hit {monster} for {damage}.\n");
    // 500 names, each met once, which the second capture partly repeats.
    std::string first;
    for (int name = 0; name < 500; ++name) first += "You hit a" + std::to_string(name) + " for 1.\n";
    // 1,000 new names come first, and only then ten of the old ones, a0 to a450 in steps of 50.
    // These late lines must still be added to the rows that the first capture opened.
    std::string second;
    for (int name = 0; name < 1000; ++name) second += "You hit b" + std::to_string(name) + " for 2.\n";
    for (int name = 0; name < 500; name += 50) second += "You hit a" + std::to_string(name) + " for 7.\n";
    folder.write("one.log", first);
    folder.write("two.log", second);
    // The reference is one stream holding both captures end to end, so there is no second capture
    // to merge and its row order is the order of reading.
    const run_result in_order = run_command(folder, {"--format=csv", "w.pat", "-"}, first + second);
    // a0 occurs once in each capture, so its 2 swings confirm that the reference itself joins the
    // repeated names.
    ASSERT_NE(in_order.output.find("\r\na0,2,2,"), std::string::npos) << in_order.output.substr(0, 400);
    for (const char* jobs : {"--jobs=1", "--jobs=2", "--jobs=7"}) {
        const run_result result = run_command(folder, {jobs, "--format=csv", "w.pat", "one.log", "two.log"});
        // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both reports
        // of 1,500 names.
        EXPECT_TRUE(result.output == in_order.output) << jobs;
        const run_result piped = run_command(folder, {jobs, "--format=csv", "w.pat", "one.log", "-"}, second);
        EXPECT_TRUE(piped.output == in_order.output) << jobs << " with the second capture on standard input";
        const run_result by_file =
            run_command(folder, {jobs, "--by-file", "--format=csv", "w.pat", "one.log", "two.log"});
        // With --by-file the rows for the whole run have an empty file field, so the first line
        // that starts with a comma opens that part. If there is none, substr throws and the test
        // fails.
        const std::string whole = by_file.output.substr(by_file.output.find("\r\n,"));
        std::string expected_whole;
        // Rebuilds that part from the reference: the first line end closes the header, which is
        // skipped, and each later row gets a comma in front, so "a0,2,2" becomes ",a0,2,2". The
        // loop stops at the last line end, which has no row after it.
        for (std::size_t at = in_order.output.find("\r\n"); at != std::string::npos;) {
            const std::size_t next = in_order.output.find("\r\n", at + 2);
            if (next == std::string::npos) break;
            expected_whole += "\r\n," + in_order.output.substr(at + 2, next - at - 2);
            at = next;
        }
        // Each rebuilt row starts with its line end instead of ending in one, so the last one is
        // added here.
        EXPECT_TRUE(whole == expected_whole + "\r\n") << jobs << " by file";
    }
}

// Telling whether a text occurs in another letter case takes a second reading, which a pipe does
// not allow. The message must then say less than it does for a file.
TEST(Trust, FromAPipeATextIsSaidToHaveOccurredOrNotAsItDid) {
    temp_folder folder;
    folder.write("W.CFG", "You swing\nYou smash\nYou critically smash\n");
    folder.write("M.DAT", "orc\n");
    // The second line holds both the miss text and the crit text and counts as the earlier kind, a
    // miss. So the crit text did occur but never counted, while "You smash" occurs nowhere.
    const std::string capture = "You swing at the orc\nYou swing and You critically smash the orc for 5 damage!\n";
    const run_result result = run_command(folder, {"w", "m", "-"}, capture);
    EXPECT_EQ(result.error_output,
              "braxmore: warning: the hit text 'You smash' never occurred as typed ('(standard input)' could not be "
              "read again for other letter cases)\n"
              "braxmore: warning: the crit text 'You critically smash' never counted: each line that holds it counted "
              "as an earlier kind\n");
    folder.write("c.log", capture);
    // With the same bytes in a file the second reading is possible, so the remark about other
    // letter cases disappears; the crit warning stays as it was.
    const run_result file = run_command(folder, {"w", "m", "c.log"});
    EXPECT_EQ(file.error_output,
              "braxmore: warning: the hit text 'You smash' never occurred\n"
              "braxmore: warning: the crit text 'You critically smash' never counted: each line that holds it counted "
              "as an earlier kind\n");
}

TEST(Trust, ARuleAnEarlierOneAlwaysBeatsIsSaidToHaveMatched) {
    temp_folder folder;
    folder.write("w.pat",
                 "hit: You slash {monster}.\nhit: You slash {monster} hard.\ncrit: You slash the {monster}.\n");
    // The unmatched "x" puts the beaten line at 3, and the escape sequence before it must be
    // stripped before rules are tried, or neither rule would match there.
    folder.write("c.log", "x\r\nYou slash rat.\r\n\x1b[1mYou slash the orc.\r\n");
    const run_result result = run_command(folder, {"--strip-ansi", "w.pat", "c.log"});
    EXPECT_EQ(result.error_output,
              "braxmore: warning: 'w.pat', line 2: the rule never matched\n"
              "braxmore: warning: 'w.pat', line 3: the rule never counted: c.log:3 matched line 1 first\n");
    EXPECT_EQ(result.status, 0);
}

// A rule that never counted is looked for only in lines that hold every pair of bytes of its
// literals: each row puts the pair it needs where a miscounted line would lose it.
TEST(Trust, ABeatenRuleIsFoundWhereverItsPairsStandInTheLine) {
    struct beaten_case {
        const char* fault;
        const char* rules;
        const char* capture;
    };
    // In each row both rules match and the first one wins. For "xab", the first rule takes "xa" as
    // the monster, while the second needs the pair "ab", which ends the line. A search that missed
    // that pair would report the rule as never matched.
    const beaten_case cases[] = {
        {"the line's first pair left out", "hit: ab{monster}\ncrit: ab{monster}c\n", "abxc\n"},
        {"the line's last pair left out", "hit: {monster}b\ncrit: {monster}ab\n", "xab\n"},
        {"the pair before a carriage return left out", "hit: {monster}b\ncrit: {monster}ab\n", "xab\r\n"},
        {"the pairs of a literal after the first left out", "hit: x{monster}z\ncrit: x{monster}yz\n", "xqyz\n"},
        {"a last line without its line feed left out", "hit: {monster}b\ncrit: {monster}ab\n", "q\nxab"},
    };
    for (const beaten_case& c : cases) {
        temp_folder folder;
        folder.write("w.pat", c.rules);
        folder.write("c.log", c.capture);
        const run_result result = run_command(folder, {"w.pat", "c.log"});
        // Only the last capture has a line before the one that matters, so its expected line
        // number is 2.
        const std::string line = std::string_view(c.capture).starts_with("q\n") ? "2" : "1";
        EXPECT_EQ(result.error_output, "braxmore: warning: 'w.pat', line 2: the rule never counted: c.log:" + line +
                                           " matched line 1 first\n")
            << c.fault;
    }
}

TEST(Trust, PatternLinesUpToTheLimitAreTakenWhateverTheirEnds) {
    for (const char* line_end : {"\n", "\r\n"}) {
        temp_folder folder;
        const std::string rule = "hit: a {monster} ";
        // The comment line is longer than 65536 bytes and is still accepted. The rule is filled up
        // to exactly 65536 bytes: 17 of its own and 65519 letters. Neither "\n" nor "\r\n" may
        // count towards the limit.
        folder.write("w.pat",
                     "# " + std::string(100000, 'c') + "\n" + rule + std::string(65536 - rule.size(), 'z') + line_end);
        folder.write("c.log", "a rat\n");
        const run_result result = run_command(folder, {"w.pat", "c.log"});
        // The capture does not match this rule, so a warning may well appear; the status alone
        // shows that the file was accepted.
        EXPECT_EQ(result.status, 0) << result.error_output;
    }
}

TEST(Trust, ExplainShowsALongLineWholeAndSaysItsLength) {
    temp_folder folder;
    folder.write("w.pat", "hit: You hit {monster} for {damage}\n");
    const std::string start = "You hit orc for 5 ";
    // Filled up to 70000 bytes, more than the 65536 that rules are matched on, with the whole
    // match lying in the first few bytes.
    const std::string line = start + std::string(70000 - start.size(), 'x');
    folder.write("c.log", std::string(200000, 'y') + "\n" + line + "\r\n");
    const run_result result = run_command(folder, {"--explain", "--format=csv", "w.pat", "c.log"});
    // The text shown stops after 65536 bytes, and the length given is that of the full line
    // without its carriage return and line feed.
    EXPECT_EQ(result.error_output, "c.log:2: hit 'orc' 5 (w.pat:1, matched on its first 65536 bytes): " +
                                       line.substr(0, 65536) + "... (70000 bytes)\n");
}

}  // namespace
}  // namespace braxmore::e2e
