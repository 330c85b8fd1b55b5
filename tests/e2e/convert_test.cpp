// End-to-end: --convert writes a pattern file that says what a weapon and a monster file say, and
// a "rules: classic" pattern file reads and counts as those two files do, to the byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

run_result run_command(const temp_folder& folder, const std::vector<std::string>& arguments) {
    return run_tool(folder, "", output_to::capture, arguments);
}

TEST(Convert, TheSampleFilesGiveTheSamplePatternFile) {
    temp_folder folder;
    folder.write("SWORD.CFG", read_source_file("examples/SWORD.CFG"));
    folder.write("ORCS.DAT", read_source_file("examples/ORCS.DAT"));
    const run_result result = run_command(folder, {"--convert", "sword", "orcs"});
    EXPECT_EQ(result.output, read_source_file("examples/SWORD.PAT"));
    EXPECT_EQ(result.error_output, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"ORCS.DAT", "SWORD.CFG"})) << "it writes no file";
}

struct convert_case {
    const char* what;
    std::string weapon;
    std::string monsters;
    std::string expected;  // the lines after the comment and "rules: classic"
};

TEST(Convert, EveryTextAndNameIsWrittenExactly) {
    const convert_case cases[] = {
        {"plain", "a\nb\nc\nd\ne\n", "orc\n",
         "miss: a\r\nhit: b\r\ncrit: c\r\nbackstab: d\r\nmissed-backstab: e\r\n"
         "monster: orc\r\n"},
        {"leading blanks and a tab", "  a\n\tb\nc\nd\ne\n", " orc\n",
         "miss: { }{ }a\r\nhit: {\t}b\r\ncrit: c\r\nbackstab: d\r\nmissed-backstab: e\r\nmonster: { }orc\r\n"},
        {"trailing blanks", "a \nb\nc\nd\ne\n", "orc  \n",
         "miss: a \r\nhit: b\r\ncrit: c\r\nbackstab: d\r\nmissed-backstab: e\r\nmonster: orc  \r\n"},
        {"braces doubled", "{a}\nb{monster}\nc\nd\ne\n", "{orc}\n",
         "miss: {{a}}\r\nhit: b{{monster}}\r\ncrit: c\r\nbackstab: d\r\nmissed-backstab: e\r\nmonster: {{orc}}\r\n"},
        {"an empty text and an empty name", "a\n\nc\nd\ne\n", "orc\n\nrat\n",
         "miss: a\r\nhit:\r\ncrit: c\r\nbackstab: d\r\nmissed-backstab: e\r\nmonster: orc\r\nmonster:\r\n"
         "monster: rat\r\n"},
        {"missing texts", "a\nb\n", "orc\n", "miss: a\r\nhit: b\r\nmonster: orc\r\n"},
        {"CR LF files", "a\r\nb\r\nc\r\nd\r\ne\r\n", "orc\r\n",
         "miss: a\r\nhit: b\r\ncrit: c\r\nbackstab: d\r\nmissed-backstab: e\r\nmonster: orc\r\n"},
    };
    for (const convert_case& c : cases) {
        temp_folder folder;
        folder.write("W.CFG", c.weapon);
        folder.write("M.DAT", c.monsters);
        const run_result result = run_command(folder, {"--convert", "w", "m"});
        EXPECT_EQ(result.output,
                  "# What the weapon file 'W.CFG' and the monster file 'M.DAT' say, as braxmore reads them\r\n"
                  "rules: classic\r\n" +
                      c.expected)
            << c.what;
        EXPECT_EQ(result.status, 0) << c.what;
    }
}

TEST(Convert, NamesTheFilesAsOpenedAndEscaped) {
    if (under_runner("wine")) GTEST_SKIP() << "a Windows file name holds no tab";
    temp_folder folder;
    folder.write("a\tb.cfg", "a\nb\nc\nd\ne\n");
    folder.write("m.dat", "orc\n");
    const run_result result = run_command(folder, {"--convert", "a\tb.CFG", "M.DAT"});
    EXPECT_EQ(result.output.substr(0, result.output.find("\r\n")),
              "# What the weapon file 'a\\tb.cfg' and the monster file 'm.dat' say, as braxmore reads them");
    const run_result missing = run_command(folder, {"--convert", "none", "m"});
    EXPECT_EQ(missing.error_output, "braxmore: cannot open weapon file 'none.CFG': No such file or directory\n");
    EXPECT_EQ(missing.output, "");
    EXPECT_EQ(missing.status, 99);
}

// The JSON's weapon and files lines name the weapon's source, which differs between the forms.
std::string without_sources(std::string json) {
    const std::size_t weapon = json.find("\"weapon\": {");
    if (weapon == std::string::npos) return json;
    const std::size_t files_end = json.find('\n', json.find("\"files\": {", weapon));
    return json.erase(weapon, files_end + 1 - weapon);
}

// Every stretch of `text` from `start` up to the first `end` after it, both included, removed.
std::string without(std::string text, const std::string& start, const std::string& end) {
    for (std::size_t at; (at = text.find(start)) != std::string::npos;) {
        text.erase(at, text.find(end, at + start.size()) + end.size() - at);
    }
    return text;
}

// --explain names the rule of a pattern file: " (c.pat:4)".
std::string without_rule_places(const std::string& text) { return without(text, " (c.pat:", ")"); }

// The warnings of a "rules: classic" file name its lines where the weapon form names none.
std::string without_places(const std::string& text) {
    return without(without(without(text, "'c.pat', line ", ": "), "'W.CFG', line ", ": "), "'M.DAT', line ", ": ");
}

// The converted file with "{*}" after each rule's text: it matches the same lines, but the file
// is no longer one a weapon file could say, so it is counted by its rules, not its texts.
std::string counted_by_rules(const std::string& converted) {
    std::string rewritten;
    for (std::size_t at = 0; at < converted.size();) {
        std::size_t end = converted.find("\r\n", at);
        std::string line = converted.substr(at, end - at);
        const bool rule = line.find(':') != std::string::npos && !line.starts_with("#") &&
                          !line.starts_with("monster:") && !line.starts_with("rules:");
        rewritten += line + (rule ? "{*}" : "") + "\r\n";
        at = end + 2;
    }
    return rewritten;
}

// Checks that the weapon and monster files and their conversion give the same output, and the
// same report when the conversion is counted by its rules.
void expect_same_reports(const temp_folder& folder, const std::string& what) {
    const run_result converted = run_command(folder, {"--convert", "w", "m"});
    ASSERT_EQ(converted.status, 0) << what;
    folder.write("c.pat", converted.output);
    folder.write("r.pat", counted_by_rules(converted.output));
    const std::vector<std::vector<std::string>> option_sets = {
        {"--jobs=1"},
        {"--jobs=7"},
        {"--format=csv", "--jobs=7"},
        {"--format=json", "--jobs=1"},
        {"--explain", "--jobs=1"},
        {"--explain", "--format=csv", "--strip-ansi"},
        {"--strip-ansi", "--wide", "--jobs=7"},
        {"--by-file", "--format=json", "--strip-ansi"},
        {"--by-file", "--jobs=7"},
    };
    for (const auto& options : option_sets) {
        std::vector<std::string> weapon_form = options;
        std::vector<std::string> pattern_form = options;
        for (const char* name : {"w", "m"}) weapon_form.push_back(name);
        pattern_form.push_back("c.pat");
        for (const char* capture : {"one.log", "two.log"}) {
            weapon_form.push_back(capture);
            pattern_form.push_back(capture);
        }
        const run_result weapon = run_command(folder, weapon_form);
        const run_result patterns = run_command(folder, pattern_form);
        std::string label = what;
        for (const std::string& option : options) label += " " + option;
        EXPECT_EQ(without_rule_places(without_sources(patterns.output)), without_sources(weapon.output)) << label;
        EXPECT_EQ(without_places(without_rule_places(patterns.error_output)), without_places(weapon.error_output))
            << label;
        EXPECT_EQ(patterns.status, weapon.status) << label;
        // The rule engine of "rules: classic": the same report, lines explained and status; its
        // warnings speak of rules.
        pattern_form[options.size()] = "r.pat";
        const run_result by_rules = run_command(folder, pattern_form);
        EXPECT_EQ(without(without_sources(by_rules.output), " (r.pat:", ")"), without_sources(weapon.output))
            << label << " by rules";
        EXPECT_EQ(by_rules.status, weapon.status) << label << " by rules";
    }
}

TEST(Convert, TheConvertedFileCountsWhatTheWeaponFormCounts) {
    temp_folder folder;
    folder.write("W.CFG", "You swing at\nYou slash\nYou critically slash\nYou surprise\nYou lunge at\n");
    folder.write("M.DAT", "orc\nrat\n");
    const std::string long_line = "You slash the orc " + std::string(240, 'x') + " You slash the rat for 9 damage!";
    folder.write("one.log",
                 "You swing at the orc for 5 damage!\r\n"  // a miss with " damage!": a hit
                 "You swing at the orc for 0 damage!\n"    // ... of 0: nothing
                 "You slash the orc for 1234 damage!\n"    // read as 234
                 "You slash the orc for 1000 damage!\n"    // read as 0: not counted
                 "You slash the sorcerer for 7 damage!\n"  // a name inside a word
                 "You sl\rash the rat for 3 damage!\n"     // a carriage return inside a line
                 "You critically slash the orc for 1,234 damage!\n" +
                     long_line + "\n" +                         // a second piece past 254 characters
                     "You surprise the rat\0 for 40 damage!\n"  // a zero byte ends the text
                     "\x1b[31mYou slash\x1b[0m the orc for 8 damage!\n"
                     "You lunge at the orc\n"
                     "You slash the orc for 12 damage!");  // no line end
    folder.write("two.log", std::string("You slash the rat for 4 damage!\nYou surprise the orc for 0 damage!\n") +
                                "\x1a" + "You slash the rat for 99 damage!\n");
    expect_same_reports(folder, "fixed");
}

// Random texts, names and captures made of their pieces, with the bytes that have rules of their
// own mixed in: the two forms must agree on all of them.
TEST(Convert, RandomWeaponFilesAndCapturesCountAlike) {
    std::mt19937 random(20270102);
    const std::vector<std::string> words = {"You", " ",       "slash",    "hit", "orc",    "rat",  "sorcerer",
                                            "the", " damage", " damage!", "for", "12",     "1234", "0",
                                            ",",   "{",       "}",        "\r",  "\x1b[1m"};
    const auto phrase = [&](int most) {
        std::string text;
        const int count = static_cast<int>(random() % static_cast<unsigned>(most)) + 1;
        for (int at = 0; at < count; ++at) text += words[random() % words.size()];
        return text;
    };
    for (int round = 0; round < 6; ++round) {
        temp_folder folder;
        std::string weapon;
        for (int kind = 0; kind < 5; ++kind) weapon += phrase(3) + "\n";
        std::string monsters;
        for (int name = 0; name < 3; ++name) monsters += phrase(2) + "\n";
        folder.write("W.CFG", weapon);
        folder.write("M.DAT", monsters);
        for (const char* capture : {"one.log", "two.log"}) {
            std::string log;
            for (int line = 0; line < 60; ++line) {
                log += phrase(12);
                if (random() % 20 == 0) log += std::string(250, 'y');
                if (random() % 40 == 0) log += std::string(1, '\0');
                log += random() % 3 == 0 ? "\r\n" : "\n";
            }
            if (round % 3 == 2) log += "\x1a tail You slash the orc for 3 damage!\n";
            folder.write(capture, log);
        }
        expect_same_reports(folder, "round " + std::to_string(round));
    }
}

TEST(Convert, ClassicWarningsNameThePatternFileLines) {
    temp_folder folder;
    folder.write("w.pat", "rules: classic\nmiss: You miss\nhit:\ncrit: You Crit\nmonster: orc\nmonster: orc shaman\n");
    folder.write("c.log", "You miss the orc\nyou crit the orc\n");
    const run_result result = run_command(folder, {"w.pat", "c.log"});
    EXPECT_EQ(result.error_output,
              "braxmore: warning: 'w.pat', line 3: the hit text is empty, so it occurs in every line\n"
              "braxmore: warning: 'orc shaman' is never counted: 'orc', earlier in the list, occurs in it\n"
              "braxmore: warning: 'w.pat', line 4: the crit text 'You Crit' never occurred; it does occur in another "
              "letter case, and letter case counts\n"
              "braxmore: warning: 1 line held a text but counted for nothing: 1 without the damage marker ' damage'\n");
    EXPECT_EQ(result.status, 0);
}

TEST(Convert, BlankBracesStandForTheBlanksATemplateBeginsWith) {
    temp_folder folder;
    folder.write("w.pat", "hit: { }{ }{monster} is hit for {damage}\nmonster: orc\n");
    folder.write("c.log", "  orc is hit for 5\nxorc is hit for 6\n");
    const run_result result = run_command(folder, {"--format=csv", "w.pat", "c.log"});
    EXPECT_NE(result.output.find("\r\norc,1,1,0,0,"), std::string::npos) << result.output;
    EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace braxmore::e2e
