// Reading pattern files: each row a file and what must come of it.
#include "setup/patternfile.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/rules/actions.hpp"

namespace braxmore {
namespace {

// Reads a whole pattern file from memory on construction and holds the outcome: the rules in set,
// the monsters in list, and the error in status.
struct read_pattern_file {
    std::unique_ptr<pattern_set> set = std::make_unique<pattern_set>();
    std::unique_ptr<monster_list> list = std::make_unique<monster_list>();
    std::unique_ptr<byte_source> source = std::make_unique<byte_source>();
    // The size of this buffer is the longest line the reader takes. The cases on line length count
    // from 512 and must change with it.
    std::array<char, 512> scratch{};
    pattern_file_status status;

    explicit read_pattern_file(const std::string& text) {
        // The length is passed along, so a zero byte in the text does not end it. The text may be
        // a temporary that is gone after the constructor, which is why the reading is finished
        // here as well.
        attach_memory(*source, text.data(), text.size());
        status = read_pattern_rules(*source, scratch, *set, *list);
    }
};

// Lines count from 1, comments and empty lines included, and 0 goes with no error. Detail is the
// word the message would quote, empty where there is none; fault says what went wrong if the case
// fails.
struct fault_case {
    const char* fault;
    std::string file;
    pattern_error error;
    int line;
    std::string detail;
};

class PatternFileFaults : public testing::TestWithParam<fault_case> {};

TEST_P(PatternFileFaults, NameTheLineAtFault) {
    const fault_case& c = GetParam();
    read_pattern_file read(c.file);
    EXPECT_EQ(read.status.error, c.error) << c.fault;
    EXPECT_EQ(read.status.line, c.line) << c.fault;
    // Built from pointer and length, because one case has a zero byte inside the detail and a
    // plain C string would stop there.
    EXPECT_EQ(std::string(read.status.detail.data(), read.status.detail_length), c.detail) << c.fault;
}

std::string kind_lines(int count) {
    std::string file = "hit: x {monster}\n";
    for (int kind = 1; kind <= count; ++kind) file.insert(0, "kind: k" + std::to_string(kind) + " as hit\n");
    return file;
}

std::string monster_lines(int count) {
    std::string lines = "hit: You hit {monster}.\n";
    for (int name = 0; name < count; ++name) lines += "monster: orc" + std::to_string(name) + "\n";
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Files, PatternFileFaults,
    testing::Values(
        fault_case{"a good file refused", "# c\n\nhit: You hit {monster}.\nthen crit: CRIT\nmonster: orc\n",
                   pattern_error::none, 0, ""},
        fault_case{"an unknown kind taken", "hit: You hit {monster}.\nhitt: You hit {monster}.\n",
                   pattern_error::unknown_kind, 2, "hitt"},
        fault_case{"a kind in capitals taken", "Hit: You hit {monster}.\n", pattern_error::unknown_kind, 1, "Hit"},
        fault_case{"a line without a colon taken", "\nhit You hit {monster}.\n", pattern_error::not_a_rule, 2, ""},
        fault_case{"'then' alone taken as a kind", "then: x\n", pattern_error::unknown_kind, 1, "then"},
        fault_case{"'then monster:' taken", "hit: a{monster}\nthen monster: orc\n", pattern_error::unknown_kind, 2,
                   "monster"},
        fault_case{"an unknown placeholder taken", "hit: You hit {target}.\n", pattern_error::unknown_placeholder, 1,
                   "{target}"},
        fault_case{"an unclosed brace taken", "\n\nmiss: You miss {monster\n", pattern_error::unclosed_brace, 3, ""},
        fault_case{"a lone closing brace taken", "miss: You miss } {monster}\n", pattern_error::lone_closing_brace, 1,
                   ""},
        fault_case{"two monster texts taken", "hit: {monster} hits {monster}.\n", pattern_error::two_monsters, 1, ""},
        fault_case{"a miss with a damage taken", "miss: You miss {monster} by {damage}.\n",
                   pattern_error::damage_not_taken, 1, "miss"},
        fault_case{"an avoid with a damage taken", "avoid: {monster} dodges {damage}.\n",
                   pattern_error::damage_not_taken, 1, "avoid"},
        fault_case{"a kind of class miss with a damage taken",
                   "kind: parry as miss\nparry: {monster} parries {damage}.\n", pattern_error::damage_not_taken, 2,
                   "parry"},
        fault_case{"a kind declared twice refused", "kind: parry as avoid\nkind: parry as miss\nhit: x {monster}\n",
                   pattern_error::kind_twice, 2, "parry"},
        fault_case{"an unknown class taken", "kind: parry as dodge\nhit: x {monster}\n", pattern_error::unknown_class,
                   1, "dodge"},
        fault_case{"a rule of a kind declared after it taken", "parry: {monster} parries.\nkind: parry as avoid\n",
                   pattern_error::unknown_kind, 1, "parry"},
        fault_case{"a kind named as a class taken", "kind: crit as hit\nhit: x {monster}\n",
                   pattern_error::bad_kind_name, 1, "crit"},
        fault_case{"a kind named as a keyword taken", "kind: then-lines as hit\nhit: x {monster}\n",
                   pattern_error::bad_kind_name, 1, "then-lines"},
        fault_case{"a kind name with a bad byte taken", "kind: lucky_crit as crit\nhit: x {monster}\n",
                   pattern_error::bad_kind_name, 1, "lucky_crit"},
        fault_case{"a kind name of 33 bytes taken", "kind: " + std::string(33, 'k') + " as crit\nhit: x {monster}\n",
                   pattern_error::bad_kind_name, 1, std::string(33, 'k')},
        fault_case{"a kind name of 32 bytes refused",
                   "kind: " + std::string(32, 'k') + " as crit\n" + std::string(32, 'k') + ": x {monster}\n",
                   pattern_error::none, 0, ""},
        fault_case{"a kind line without 'as' taken", "kind: parry avoid\nhit: x {monster}\n",
                   pattern_error::not_a_kind_line, 1, ""},
        fault_case{"a seventeenth kind taken", kind_lines(17), pattern_error::too_many_kinds, 17, ""},
        fault_case{"sixteen kinds refused", kind_lines(16), pattern_error::none, 0, ""},
        fault_case{"a template of placeholders taken", "hit: {monster}{damage}\n", pattern_error::no_literal, 1, ""},
        fault_case{"then rules alone taken", "then crit: CRIT\nthen hit: HIT\n", pattern_error::no_plain_rule, 2, ""},
        fault_case{"an empty file taken", "", pattern_error::no_plain_rule, 1, ""},
        fault_case{"a rule without {monster} and no list taken", "hit: You hit {monster}.\nmiss: You miss.\n",
                   pattern_error::monster_missing, 2, ""},
        fault_case{"a then rule without {monster} refused", "hit: You hit {monster}.\nthen crit: CRIT\n",
                   pattern_error::none, 0, ""},
        fault_case{"a monster line after the rules not seen", "miss: You miss.\nmonster: orc\n", pattern_error::none, 0,
                   ""},
        fault_case{"more than 50 monster lines taken", monster_lines(51), pattern_error::too_many_monsters, 52, ""},
        fault_case{"50 monster lines refused", monster_lines(50), pattern_error::none, 0, ""},
        fault_case{"a name longer than a row holds cut", "miss: x\nmonster: " + std::string(80, 'n') + "\n",
                   pattern_error::name_too_long, 2, ""},
        fault_case{"a line longer than the reader holds taken", "hit: " + std::string(600, 'a') + "{monster}\n",
                   pattern_error::line_too_long, 1, ""},
        fault_case{"a line as long as the reader holds refused for its CR LF",
                   "hit: " + std::string(512 - 14, 'a') + "{monster}\r\n", pattern_error::none, 0, ""},
        fault_case{"a line one byte too long taken for its CR", "hit: " + std::string(512 - 13, 'a') + "{monster}\r\n",
                   pattern_error::line_too_long, 1, ""},
        fault_case{"a long comment refused", "# " + std::string(2000, 'c') + "\nhit: You hit {monster}.\n",
                   pattern_error::none, 0, ""},
        fault_case{"a zero byte after the kind dropped from the message", std::string("hit\0: x {monster}\n", 18),
                   pattern_error::unknown_kind, 1, std::string("hit\0", 4)},
        fault_case{"two damage numbers taken", "hit: {monster} {damage}{damage}\n", pattern_error::two_damages, 1, ""},
        fault_case{"rules: after a rule taken", "hit: {monster}.\nrules: classic\n", pattern_error::rules_after_rule, 2,
                   ""},
        fault_case{"an unknown rules value taken", "rules: modern\nhit: {monster}.\n", pattern_error::unknown_rules, 1,
                   "modern"},
        fault_case{"a classic file without a name taken", "rules: classic\nhit: x\n", pattern_error::classic_no_monster,
                   1, ""},
        fault_case{"an empty classic text taken", "rules: classic\nhit:\nmonster: orc\n", pattern_error::none, 0, ""},
        fault_case{"lines after a byte 26 read", "hit: You hit {monster}.\n\x1ahitt: x\n", pattern_error::none, 0,
                   ""}));

TEST(PatternFile, TakesRulesAndNamesAsWritten) {
    // Mixes what an edited file may hold: CR LF and LF line ends, blanks and a tab before the
    // keyword, blanks around the colon, and a last line without a line end.
    read_pattern_file read(
        "# the axe\r\n"
        "  hit :  You slash into {monster} with a dwarven battleaxe.  \r\n"
        "then   crit:You have scored {*}CRITICAL hit!\n"
        "\tmonster:   muscular mountain lion\n"
        "missed-backstab: You lunge at {monster}.\n"
        "monster: Mhun bodyguard");
    ASSERT_EQ(read.status.error, pattern_error::none);
    const pattern_set& set = *read.set;
    ASSERT_EQ(set.rule_count, 3);
    // Blanks after the colon are dropped, but the two at the end of the template stay: they are
    // part of the text to match. Only the line end is taken off.
    EXPECT_EQ(template_of(set, set.rules[0]), "You slash into {monster} with a dwarven battleaxe.  ");
    EXPECT_EQ(set.rules[0].kind, hit);
    EXPECT_EQ(set.rules[0].file_line, 2);
    EXPECT_FALSE(set.rules[0].then);
    // The placeholder {*} is kept as written. The three blanks between then and crit, and the lack
    // of one after the colon, make no difference.
    EXPECT_EQ(template_of(set, set.rules[1]), "You have scored {*}CRITICAL hit!");
    EXPECT_TRUE(set.rules[1].then);
    EXPECT_EQ(set.rules[1].kind, crit);
    EXPECT_EQ(set.rules[2].kind, missed_backstab);
    EXPECT_TRUE(set.has_then);
    ASSERT_EQ(read.list->monster_count, 2);
    EXPECT_EQ(name_of(read.list->monsters[0]), "muscular mountain lion");
    EXPECT_EQ(name_of(read.list->monsters[1]), "Mhun bodyguard");
    EXPECT_EQ(set.monster_lines[0], 4);
    EXPECT_EQ(set.monster_lines[1], 6);
    EXPECT_FALSE(read.list->named_by_scan);
}

TEST(PatternFile, WithoutMonsterLinesTheScanNamesTheRows) {
    read_pattern_file read("hit: You hit {monster}.\n");
    ASSERT_EQ(read.status.error, pattern_error::none);
    // With no names in the file the list is empty but valid, and this flag tells that rows will
    // come from the captures. The rule has to hold {monster} for that.
    EXPECT_TRUE(read.list->named_by_scan);
    EXPECT_EQ(read.list->monster_count, 0);
}

TEST(PatternFile, NameEndsInPatInAnyLetterCase) {
    // The bare .pat counts too: the ending is enough, with nothing required before it.
    for (const char* name : {"spear.pat", "AXE.PAT", "dir/x.Pat", ".pat"})
        EXPECT_TRUE(is_pattern_file_name(name)) << name;
    // The ending must be the last four characters, dot included, so pat without a dot and a .pat
    // followed by more are both refused.
    for (const char* name : {"spear", "SWORD.CFG", "x.pat.bak", "pat", "x.pa"}) {
        EXPECT_FALSE(is_pattern_file_name(name)) << name;
    }
}

}  // namespace
}  // namespace braxmore
