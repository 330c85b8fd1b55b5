/*
 * Checks how read_line cuts bytes into pieces of text. A table of cases goes through read_all,
 * which reads a memory source to its end and returns the pieces for comparison with the expected
 * ones. Three further tests call the reader step by step, to check that the buffer is left alone
 * when no line comes, and that skip_rest_of_line and take_byte move the same position that
 * read_line goes on from.
 */
#include "sys/linereader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace braxmore {
namespace {

struct piece {
    std::string text;
    // False when the piece was cut at the limit, and also when the data or a byte 26 ended it
    // before a line feed.
    bool took_line_end;
    bool operator==(const piece&) const = default;
};

// Every line read of `data` with limit `limit`, until none comes.
std::vector<piece> read_all(const std::string& data, std::size_t limit) {
    byte_source source;
    attach_memory(source, data.data(), data.size());
    line_buffer buffer{};
    std::vector<piece> pieces;
    for (;;) {
        line_read read = read_line(source, buffer, limit);
        // A failed read ends the loop too, so it would show as missing pieces.
        if (read.status != read_status::line) break;
        // The terminator needs room within the limit, so a limit of 255 leaves at most 254
        // characters of text.
        EXPECT_EQ(buffer[read.length], 0) << "text is terminated";
        // The text is copied because the next read reuses the buffer.
        pieces.push_back({std::string(buffer.data(), read.length), read.took_line_end});
    }
    return pieces;
}

struct line_case {
    const char* fault;  // what a wrong line read would do
    // A case with a zero byte must build its string with an explicit length, since a plain literal
    // would end at that byte.
    std::string data;
    std::size_t limit;
    std::vector<piece> expected;
};

class LineRead : public testing::TestWithParam<line_case> {};

TEST_P(LineRead, YieldsExactPieces) {
    const line_case& c = GetParam();
    EXPECT_EQ(read_all(c.data, c.limit), c.expected) << c.fault;
}

// At limit 255 this splits into 254 and 46 characters.
const std::string long_line(300, 'a');

// A line feed counts toward the limit, a CR does not. So 253 characters and their line feed fit
// limit 255, while 254 fill it and leave the line feed to give an empty piece. A zero byte hides
// the text after it up to the end of the piece but still counts: at limit 4, "a", the zero and "b"
// use up the three places, the text is "a", and "cd" follows as the next piece.
INSTANTIATE_TEST_SUITE_P(
    TextFileRule, LineRead,
    testing::Values(
        line_case{"CRLF and LF read differently",
                  "one\r\ntwo\nthree\r\n",
                  255,
                  {{"one", true}, {"two", true}, {"three", true}}},
        line_case{"a lone CR kept instead of joining its sides", "You sw\ring\n", 255, {{"You swing", true}}},
        line_case{"CRs counted toward the limit", "ab\r\r\r\rc\n", 5, {{"abc", true}}},
        line_case{"data read past a byte 26", "one\ntw\x1ao\nthree\n", 255, {{"one", true}, {"tw", false}}},
        line_case{"text read past a zero byte", std::string("ab\0cd\nef\n", 9), 255, {{"ab", true}, {"ef", true}}},
        line_case{
            "last character of a last line without line end removed", "one\ntwo", 255, {{"one", true}, {"two", false}}},
        line_case{"empty lines lost", "\n\nx\n", 255, {{"", true}, {"", true}, {"x", true}}},
        line_case{"an empty file yields a line", "", 255, {}},
        line_case{
            "a line of limit-2 characters split", std::string(253, 'a') + "\n", 255, {{std::string(253, 'a'), true}}},
        line_case{"a line of limit-1 characters kept whole",
                  std::string(254, 'a') + "\n",
                  255,
                  {{std::string(254, 'a'), false}, {"", true}}},
        line_case{"a long line not split into pieces of limit-1",
                  long_line + "\n",
                  255,
                  {{std::string(254, 'a'), false}, {std::string(46, 'a'), true}}},
        line_case{"zero byte counted out of the limit", std::string("a\0bcd\n", 6), 4, {{"a", false}, {"cd", true}}},
        // Plain bytes are taken eight at a time; each byte read apart may stand in such a run.
        line_case{"a CR inside a run of eight kept", "abcdefg\rhijklmnopq\n", 255, {{"abcdefghijklmnopq", true}}},
        line_case{"text read past a zero byte after a run of eight",
                  std::string("abcdefghijkl\0mnop\nx\n", 20),
                  255,
                  {{"abcdefghijkl", true}, {"x", true}}},
        line_case{"data read past a byte 26 inside a run of eight",
                  "abcdefghij\x1aklmnopqrstuvwxyz\n",
                  255,
                  {{"abcdefghij", false}}},
        line_case{"a line feed right after a run of eight missed",
                  "abcdefgh\nijklmnopqrstuvw\n",
                  255,
                  {{"abcdefgh", true}, {"ijklmnopqrstuvw", true}}},
        line_case{"a run of eight taken past the limit", "abcdefghijk\n", 9, {{"abcdefgh", false}, {"ijk", true}}},
        line_case{"a piece cut at the limit inside a run",
                  "abcdefghijklmnopqrst\n",
                  12,
                  {{"abcdefghijk", false}, {"lmnopqrst", true}}}));

TEST(LineRead, NoLineLeavesBufferAsItWas) {
    byte_source source;
    attach_memory(source, "", 0);
    line_buffer buffer{};
    // A marker that would be lost if read_line wrote even a terminator before finding that there
    // is no data.
    buffer[0] = 'x';
    buffer[1] = 0;
    EXPECT_EQ(read_line(source, buffer, 255).status, read_status::none);
    EXPECT_EQ(std::string(buffer.data()), "x");
}

TEST(LineRead, SkipRestOfLineStopsAfterLineEnd) {
    std::string data = "abcdefgh\nnext\n";
    byte_source source;
    attach_memory(source, data.data(), data.size());
    line_buffer buffer{};
    // Limit 4 takes "abc" and leaves "defgh" with its line feed for the skip. A skip that stopped
    // before the line feed would make the second read give an empty line.
    line_read first = read_line(source, buffer, 4);
    EXPECT_FALSE(first.took_line_end);
    skip_rest_of_line(source);
    line_read second = read_line(source, buffer, 255);
    EXPECT_EQ(std::string(buffer.data(), second.length), "next");
}

TEST(LineRead, TakeByteTakesOneAndStopsAtEnd) {
    std::string data = "xy";
    byte_source source;
    attach_memory(source, data.data(), data.size());
    // Takes the "x", so the read below starts at "y" and uses up the data; the last call then has
    // nothing to take and returns false.
    EXPECT_TRUE(take_byte(source));
    line_buffer buffer{};
    line_read rest = read_line(source, buffer, 255);
    EXPECT_EQ(std::string(buffer.data(), rest.length), "y");
    EXPECT_FALSE(take_byte(source));
}

}  // namespace
}  // namespace braxmore
