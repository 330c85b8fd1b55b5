/*
 * Checks that looking a name up through an index gives the row that already holds it, or adds a
 * row at the end when there is none. Each test builds its own list and index and calls index_rows
 * before the first lookup. Lookups change the list, so the expected row numbers depend on the
 * order of the calls.
 */
#include "analysis/tally/rows.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace braxmore {
namespace {

TEST(RowLookup, FindsAddsAndCutsNamesAsARowHoldsThem) {
    auto list = std::make_unique<monster_list>();
    add_row(*list, "orc");
    auto index = std::make_unique<row_index>();
    index_rows(*index, *list);
    EXPECT_EQ(row_named(*index, *list, "orc"), 0) << "a row the list had not found";
    EXPECT_EQ(row_named(*index, *list, "rat"), 1) << "a new name not added after the rows";
    // The explicit length 5 keeps the zero byte and the x in the view; built from the bare
    // literal, it would end at "rat" and test no cut.
    EXPECT_EQ(row_named(*index, *list, std::string_view("rat\0x", 5)), 1) << "a name not cut at its zero byte";
    const std::string longest(text_size - 1, 'n');
    EXPECT_EQ(row_named(*index, *list, longest + "more"), 2);
    EXPECT_EQ(row_named(*index, *list, longest), 2) << "a name not cut to what a row holds";
    EXPECT_EQ(row_named(*index, *list, "or"), 3) << "a name's beginning taken for the name";
    EXPECT_EQ(list->monster_count, 4);
}

// The row found last is compared first: each row names the name it must not be taken for.
TEST(RowLookup, TheRowFoundLastIsTakenOnlyForItsOwnName) {
    auto list = std::make_unique<monster_list>();
    auto index = std::make_unique<row_index>();
    index_rows(*index, *list);
    EXPECT_EQ(row_named(*index, *list, "orc shaman"), 0);
    EXPECT_EQ(row_named(*index, *list, "orc"), 1) << "a beginning of the last name taken for it";
    EXPECT_EQ(row_named(*index, *list, "orc shaman"), 0) << "a longer name taken for the last one";
    EXPECT_EQ(row_named(*index, *list, "orc shaman", 1), 2) << "the same name of another attack";
    // Row 0 was added without an attack argument, so leaving it out must mean the same as passing
    // 0.
    EXPECT_EQ(row_named(*index, *list, "orc shaman", 0), 0);
    list->monster_count = 0;  // the rows the scan named start over
    // Indexing again must also drop the last found row: "orc shaman" was row 0, which "rat" now
    // takes.
    index_rows(*index, *list);
    EXPECT_EQ(row_named(*index, *list, "rat"), 0);
    EXPECT_EQ(row_named(*index, *list, "orc shaman"), 1) << "a row of before the list started over";
}

TEST(RowLookup, AFullListTakesNoNewNameButFindsItsOwn) {
    auto list = std::make_unique<monster_list>();
    auto index = std::make_unique<row_index>();
    index_rows(*index, *list);
    for (int row = 0; row < max_rows; ++row) {
        std::string name = std::to_string(row);
        name.insert(name.begin(), 'm');
        ASSERT_EQ(row_named(*index, *list, name), row);
    }
    EXPECT_EQ(row_named(*index, *list, "one more"), -1) << "a row past the list's";
    // Holds only while max_rows is at least 1000, since the loop names rows m0 up to max_rows - 1.
    EXPECT_EQ(row_named(*index, *list, "m999"), 999);
    EXPECT_EQ(row_named(*index, *list, "m0"), 0);
}

}  // namespace
}  // namespace braxmore
