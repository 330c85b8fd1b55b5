#include "analysis/rules/damage.hpp"

#include <gtest/gtest.h>

#include <string>

namespace braxmore {
namespace {

struct damage_case {
    std::string line;
    int expected;
};

class GetDamage : public testing::TestWithParam<damage_case> {};

TEST_P(GetDamage, ReadsTheWindowBeforeTheFirstMarker) {
    EXPECT_EQ(getdamage(GetParam().line), GetParam().expected) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(Lines, GetDamage,
                         testing::Values(damage_case{"You hit it for 5 damage!", 5},      // window 'r 5', digit at 2
                                         damage_case{"You hit it for 45 damage!", 45},    // ' 45'
                                         damage_case{"You hit it for 123 damage!", 123},  // '123'
                                         damage_case{"You hit it for 1234 damage!",
                                                     234},                               // four digits: the last three
                                         damage_case{"You hit it for 1000 damage!", 0},  // '000'
                                         damage_case{"You hit it for 1005 damage!", 5},  // '005'
                                         damage_case{"You hit it for -5 damage!", 5},    // sign passed over
                                         damage_case{"You hit it for +5 damage!", 5},    // sign passed over
                                         damage_case{"You hit it for 7x damage!", 7},    // digits end at 'x'
                                         damage_case{"You hit it for 1 2 damage!", 1},   // the first digit decides
                                         damage_case{"You hit it for 1.5 damage!", 1},   // '1.5'
                                         damage_case{"You hit it for no damage!", 0},    // no digit
                                         damage_case{"The damage was high: 45 damage!", 0},  // only the first marker
                                         damage_case{"for 45 damage.", 45},      // no exclamation mark needed
                                         damage_case{"for 45 damages", 45},      // no word end needed
                                         damage_case{"for 45 damaged", 45},      //
                                         damage_case{"for 45 Damage!", 0},       // case counts
                                         damage_case{"123 damage!", 123},        // marker's blank is the 4th character
                                         damage_case{"45 damage!", 45},          // fewer than three before the marker
                                         damage_case{"5 damage!", 5},            //
                                         damage_case{" damage!", 0},             // nothing before it
                                         damage_case{"no marker at all 45", 0},  // no marker: 0
                                         damage_case{"for \xb9\xb2\xb3 damage!", 0},  // bytes 128-255 are no digits
                                         damage_case{"for 4\xb2"
                                                     "5 damage!",
                                                     4},                        //
                                         damage_case{"for \t9\n damage", 9}));  // white space is just a non-digit

}  // namespace
}  // namespace braxmore
