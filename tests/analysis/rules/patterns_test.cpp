// Templates matched against lines: each row names the fault it catches.
#include "analysis/rules/patterns.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/rules/actions.hpp"

namespace braxmore {
namespace {

// One template, one line and what matching them must give. The monster and the damage are compared
// only where a match is expected, so the other rows leave them empty and 0.
struct match_case {
    const char* fault;
    const char* template_text;
    const char* line;
    bool matches;
    const char* monster;  // the text at {monster}; the whole line without one
    extreme damage;
};

class TemplateMatch : public testing::TestWithParam<match_case> {};

// Each row is matched twice against a set that holds only its rule: first without hints, then with
// hints worked out here by plain searches of the line. Both results must agree with the row, so a
// hint that loses or moves a match shows up apart, marked (hinted).
TEST_P(TemplateMatch, FindsTheLeftmostShortestMatch) {
    const match_case& c = GetParam();
    auto set = std::make_unique<pattern_set>();
    std::string_view placeholder;
    // A refused rule would leave no rules[0] to match, so the row stops here.
    ASSERT_EQ(add_rule(*set, hit, false, 1, c.template_text, placeholder), template_status::taken) << c.fault;
    rule_match match;
    ASSERT_EQ(match_rule(*set, set->rules[0], c.line, match), c.matches) << c.fault;
    // What a search of the whole line would tell: the first damage marker, and the first place
    // of the literal the first block is looked for by. Told, they change nothing.
    const std::string_view line = c.line;
    line_hints hints;
    hints.marker_known = true;
    // For a line without the marker this is npos, passed on as it is; marker_known tells that the
    // search was done, so that an absent marker and one not yet looked for stay apart.
    hints.marker = line.find(" damage");
    const template_part* first = first_block_part(*set, set->rules[0]);
    // The hint is the place of the first literal, so it is told only for a block that is searched
    // by that literal. For other templates first_block_hinted keeps its default.
    if (first != nullptr && first->search == block_search::by_first_literal) {
        const std::size_t place = line.find(std::string_view(set->text.data() + first->offset, first->length));
        // An absent literal is told as one past the line's length, a place that find cannot
        // return: for a line of 9 bytes that is 10.
        hints.first_block_from = place == std::string_view::npos ? line.size() + 1 : place;
        hints.first_block_hinted = true;
    }
    rule_match hinted;
    ASSERT_EQ(match_rule(*set, set->rules[0], c.line, hints, hinted), c.matches) << c.fault << " (hinted)";
    if (!c.matches) return;
    EXPECT_EQ(match.monster, c.monster) << c.fault;
    EXPECT_EQ(match.damage, c.damage) << c.fault;
    EXPECT_EQ(hinted.monster, c.monster) << c.fault << " (hinted)";
    EXPECT_EQ(hinted.damage, c.damage) << c.fault << " (hinted)";
}

// Three rules explain the less plain rows. A monster takes at least one character and as few as it
// can: a{monster}b on "ab axb" cannot end at the first b, so it gives "b ax". A number takes its
// longest run and is not shortened: x{damage}5 fails on x125, as 125 leaves nothing for the 5. A
// comma joins only a group of exactly three digits: 1,234,567 reads as 1234567 and 12,3456 as 12,
// while 1,23 reads as 1, after which the literal meets the comma and fails. A number too large is
// held at largest_damage.
INSTANTIATE_TEST_SUITE_P(
    Rules, TemplateMatch,
    testing::Values(
        match_case{"a literal not found anywhere in the line", "You miss.", "xx You miss. yy", true, "xx You miss. yy",
                   0},
        match_case{"letter case ignored", "You miss.", "you miss.", false, "", 0},
        match_case{"the monster text not what lies between", "You hit {monster} for", "You hit the rat for 5", true,
                   "the rat", 0},
        match_case{"the monster text not the shortest", "hit {monster} for", "hit a for b for c", true, "a", 0},
        match_case{"a later match taken for the leftmost", "hit {monster}.", "hit a. hit b.", true, "a", 0},
        match_case{"the monster at the template's end not one character", "You hit {monster}", "You hit rat", true, "r",
                   0},
        match_case{"an empty monster text taken", "hit {monster}for", "hit for", false, "", 0},
        match_case{"a leading monster not from the line's start", "{monster} hits you", "The big rat hits you", true,
                   "The big rat", 0},
        match_case{"the leftmost start not kept when the rest lies further", "a{monster}b", "ab axb", true, "b ax", 0},
        match_case{"a five-digit number read as its last digits", "for {damage} damage", "for 66100 damage", true,
                   "for 66100 damage", 66100},
        match_case{"digit groups not joined", "for {damage} points", "for 1,234,567 points", true,
                   "for 1,234,567 points", 1234567},
        match_case{"a comma without digits after it taken", "hit {damage}", "hit 12, then", true, "hit 12, then", 12},
        match_case{"two digits after a comma taken for a group", "for {damage} dmg", "for 1,23 dmg", false, "", 0},
        match_case{"four digits after a comma taken for a group", "for {damage}", "for 12,3456", true, "for 12,3456",
                   12},
        match_case{"a group at the line's end not joined", "for {damage}", "for 1,234", true, "for 1,234", 1234},
        match_case{"a number at the end of the line lost", "for {damage}", "for 77", true, "for 77", 77},
        match_case{"a missing number matched", "for {damage} damage", "for some damage", false, "", 0},
        match_case{"a shorter number tried when the longest fails", "x{damage}5", "x125", false, "", 0},
        match_case{"a number inside an earlier one not passed over", "{*}{damage} damage", "at 12:00 for 5 damage",
                   true, "at 12:00 for 5 damage", 5},
        match_case{"an empty {*} refused", "You{*}hit", "Youhit", true, "Youhit", 0},
        match_case{"{*} not the shortest", "You have scored {*}CRITICAL hit!",
                   "You have scored a STAGGERING CRITICAL hit! a CRITICAL hit!", true,
                   "You have scored a STAGGERING CRITICAL hit! a CRITICAL hit!", 0},
        match_case{"doubled braces not one brace", "{{x}} {monster}.", "{x} rat.", true, "rat", 0},
        match_case{"a {*} after the monster not taking the rest", "hit {monster}{*} now", "hit abc now", true, "a", 0},
        match_case{"a {*} before the monster taking it all", "hit {*}{monster} now", "hit abc now", true, "abc", 0},
        match_case{"a huge number wrapping around", "for {damage}", "for 99999999999999999999", true,
                   "for 99999999999999999999", largest_damage},
        match_case{"a block found by its last literal not the leftmost", "hit {monster} for {damage} damage",
                   "hit a for b for 12 damage", true, "a for b", 12},
        match_case{"a number after the first marker taken for one before it", "x {damage} damage",
                   "x 12 damage x 3 damage", true, "x 12 damage x 3 damage", 12},
        match_case{"a marker without a number before it not passed over", "{monster} {damage} damage",
                   "rat damage, bat 7 damage", true, "rat damage, bat", 7},
        match_case{"digit groups before the literal not read back", "hit {monster} {damage} damage",
                   "hit rat 11,234 damage", true, "rat", 11234},
        match_case{"a number without the literal before it taken", "hit {monster} ({damage} damage",
                   "hit rat 5 (12 damage", true, "rat 5", 12},
        match_case{"a short group before the literal joined", "for {damage} damage", "for 1,23 damage", false, "", 0},
        match_case{"digits run into the text before the number", "hit {monster} {damage} damage", "hit x2 3 damage",
                   true, "x2", 3},
        match_case{"a shorter literal before the number searched first", "You smash {monster} for {damage} damage",
                   "You smash the orc for 9 damage! You smash", true, "the orc", 9},
        match_case{"monster and damage not both read",
                   "You attack the {monster} with your spear, striking for {damage} damage.",
                   "You attack the vicar with your spear, striking for 9 damage.", true, "vicar", 9}));

struct rule_case {
    const char* fault;
    // Decides whether {damage} may stand in the template: hit and backstab take it, miss and
    // missed_backstab answer damage_not_taken.
    int kind;
    const char* template_text;
    template_status expected;
    // The unknown name with its braces and in its own letter case; for every other status it must
    // come back empty.
    const char* placeholder;
};

class RuleTaking : public testing::TestWithParam<rule_case> {};

// Offers each template to an empty set and checks the status, the placeholder named as the culprit
// and the rule count. The count must still be 0 after a refusal, so that a refused template is not
// matched later.
TEST_P(RuleTaking, RefusesWhatCannotMatch) {
    const rule_case& c = GetParam();
    auto set = std::make_unique<pattern_set>();
    std::string_view placeholder;
    EXPECT_EQ(add_rule(*set, c.kind, false, 1, c.template_text, placeholder), c.expected) << c.fault;
    EXPECT_EQ(placeholder, c.placeholder) << c.fault;
    EXPECT_EQ(set->rule_count, c.expected == template_status::taken ? 1 : 0) << c.fault;
}

// A template needs some literal text: {monster}{damage} and the empty template both give
// no_literal. Braces must pair up, and each way of failing has its own status, one for an opening
// brace left open and one for a closing brace alone. Placeholder names are compared with their
// letter case, so {Monster} is unknown.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleTaking,
    testing::Values(
        rule_case{"a plain template refused", hit, "You hit {monster} for {damage}.", template_status::taken, ""},
        rule_case{"an unknown placeholder taken as text", hit, "You hit {target}.",
                  template_status::unknown_placeholder, "{target}"},
        rule_case{"a placeholder's name in another case taken", hit, "You hit {Monster}.",
                  template_status::unknown_placeholder, "{Monster}"},
        rule_case{"an unclosed brace taken as text", hit, "You hit {monster", template_status::unclosed_brace, ""},
        rule_case{"a lone closing brace taken as text", hit, "You hit } it", template_status::lone_closing_brace, ""},
        rule_case{"two monster texts taken", hit, "{monster} hits {monster}.", template_status::two_monsters, ""},
        rule_case{"a miss given a damage", miss, "You miss {monster} by {damage}.", template_status::damage_not_taken,
                  ""},
        rule_case{"a missed backstab given a damage", missed_backstab, "You lunge {damage}.",
                  template_status::damage_not_taken, ""},
        rule_case{"a backstab refused its damage", backstab, "You stab {monster} for {damage}.", template_status::taken,
                  ""},
        rule_case{"a template of placeholders only taken", hit, "{monster}{damage}", template_status::no_literal, ""},
        rule_case{"an empty template taken", hit, "", template_status::no_literal, ""}));

// The literal parts are 8, 25 and 1 bytes long: the text before {monster}, the text between the
// placeholders and the full stop. The middle one wins and keeps its blanks at both ends.
TEST(RuleTaking, AnchorIsTheLongestLiteralPart) {
    auto set = std::make_unique<pattern_set>();
    std::string_view placeholder;
    ASSERT_EQ(add_rule(*set, hit, false, 3, "You hit {monster} with all your might for {damage}.", placeholder),
              template_status::taken);
    EXPECT_EQ(anchor_of(*set, set->rules[0]), " with all your might for ");
    // The template comes back as it was written, placeholders and braces included.
    EXPECT_EQ(template_of(*set, set->rules[0]), "You hit {monster} with all your might for {damage}.");
    EXPECT_EQ(set->rules[0].file_line, 3);
    EXPECT_TRUE(set->rules[0].has_monster);
    EXPECT_TRUE(set->rules[0].has_damage);
}

// The limit is inclusive: max_rules rules are taken and the next one is refused. All have the same
// text, so a repeated template is no reason for a refusal.
TEST(RuleTaking, RulesPastTheLimitAreRefused) {
    auto set = std::make_unique<pattern_set>();
    std::string_view placeholder;
    for (int rule = 0; rule < max_rules; ++rule) {
        ASSERT_EQ(add_rule(*set, miss, false, rule + 1, "You miss.", placeholder), template_status::taken);
    }
    EXPECT_EQ(add_rule(*set, miss, false, max_rules + 1, "You miss.", placeholder), template_status::too_many_rules);
}

}  // namespace
}  // namespace braxmore
