/*
 * Feeds fixed strings to the functions that turn a file's bytes into lines, and compares the
 * lengths, flags and places that come back. Two tests run tables, one for whole lines and one for
 * lines cut into pieces. The last test covers what lies around the lines: the end of the data, a
 * byte-order mark and the last line feed of a buffer.
 */
#include "analysis/lines/line_model.hpp"

#include <gtest/gtest.h>

#include <string>

namespace braxmore {
namespace {

struct whole_line_case {
    const char* fault;  // what a wrong model would do
    std::string line;   // the bytes before the line feed
    std::size_t matched;
    bool cut;
    bool last;  // no line feed ends it
};

// The carriage return goes only as half of a line end: abc and one CR match as 3 bytes before a
// line feed, but as 4 when the line is the last. Dropped there, it does not count towards
// longest_matched_line either.
TEST(LineModel, WholeLinesDropOnlyTheCarriageReturnBeforeTheLineFeed) {
    const std::string longest(longest_matched_line, 'a');
    const whole_line_case cases[] = {
        {"the carriage return before the line feed kept", "abc\r", 3, false, false},
        {"a carriage return inside dropped", "a\rbc", 4, false, false},
        {"only one of two carriage returns dropped", "abc\r\r", 4, false, false},
        {"a last line's carriage return dropped, though no line feed follows", "abc\r", 4, false, true},
        {"a longest line with its carriage return counted as cut", longest + "\r", longest_matched_line, false, false},
        {"a line one byte too long not cut", longest + "a", longest_matched_line, true, false},
        {"a last line one byte too long not cut", longest + "a", longest_matched_line, true, true},
        {"an empty line read past its start", "", 0, false, false},
    };
    for (const whole_line_case& row : cases) {
        // Starts as the opposite of the expected value, so a function that never sets it fails the
        // row.
        bool cut = !row.cut;
        const std::string_view text = row.last ? matched_last_text(row.line.data(), row.line.size(), cut)
                                               : matched_text(row.line.data(), row.line.size(), cut);
        EXPECT_EQ(text.size(), row.matched) << row.fault;
        EXPECT_EQ(cut, row.cut) << row.fault;
    }
}

// The two piece fields count only where clean is true; the test leaves an unclean row before it
// reads them.
struct piece_case {
    const char* fault;
    std::string line;  // up to its line feed
    bool clean;
    std::size_t pieces;
    std::size_t last_piece;  // the last piece's characters, its line feed not counted
};

// A piece holds 254 bytes, the line feed counted in: 253 characters and their line feed fill one,
// while 254 characters fill it alone and leave the line feed to a second, empty piece. 600
// characters give 254, 254 and 92.
TEST(LineModel, CleanLinesAreCutIntoPiecesAsTheLineReadTakesThem) {
    const piece_case cases[] = {
        {"a carriage return before the line feed made a line unclean", "You hit\r", true, 1, 7},
        {"a carriage return inside left the line clean", "You\r hit", false, 1, 8},
        {"a zero byte left the line clean", std::string("You\0hit", 7), false, 1, 7},
        {"a line of 253 characters and its line feed not one piece", std::string(253, 'a'), true, 1, 253},
        {"a line of 254 characters not given an empty last piece", std::string(254, 'a'), true, 2, 0},
        {"a line of 255 characters cut wrongly", std::string(255, 'a'), true, 2, 1},
        {"a line of three pieces cut wrongly", std::string(600, 'a'), true, 3, 600 - 2 * 254},
    };
    for (const piece_case& row : cases) {
        const char* begin = row.line.data();
        const char* end = begin + row.line.size();
        EXPECT_EQ(is_clean_line(begin, end), row.clean) << row.fault;
        if (!row.clean) continue;
        const std::string_view text = clean_line_text(begin, end);
        EXPECT_EQ(piece_count(text), row.pieces) << row.fault;
        EXPECT_EQ(piece_of(text, row.pieces - 1).size(), row.last_piece) << row.fault;
        std::string joined;
        for (std::size_t piece = 0; piece < piece_count(text); ++piece) joined += piece_of(text, piece);
        EXPECT_EQ(joined, text) << row.fault << ": the pieces do not make up the line";
    }
}

TEST(LineModel, DataEndsAtTheFirstByte26AndAMarkIsPassedOver) {
    const std::string data =
        "ab\x1a"
        "cd\x1a";
    // Goes in as the byte count, 6, and comes back as the place of the first byte 26, which is 2.
    std::size_t size = data.size();
    EXPECT_TRUE(cut_at_data_end(data.data(), size));
    EXPECT_EQ(size, 2U) << "cut at a later byte 26";
    size = 2;
    EXPECT_FALSE(cut_at_data_end(data.data(), size)) << "a byte 26 past the bytes looked at";
    EXPECT_EQ(byte_order_mark_length("\xef\xbb\xbfYou hit"), 3U);
    EXPECT_EQ(byte_order_mark_length("\xef\xbbYou"), 0U) << "a mark's first bytes alone passed over";
    const std::string lines = "a\nbb\nccc";
    // The result points at the line feed itself, not past it: the last one of these 8 bytes is at
    // offset 4.
    EXPECT_EQ(last_line_end(lines.data(), lines.data() + lines.size()), lines.data() + 4);
    const std::string long_line = "x\n" + std::string(10000, 'y');
    EXPECT_EQ(last_line_end(long_line.data(), long_line.data() + long_line.size()), long_line.data() + 1)
        << "a line feed far back in a long line missed";
}

}  // namespace
}  // namespace braxmore
