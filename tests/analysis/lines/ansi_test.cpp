#include "analysis/lines/ansi.hpp"
#include "analysis/vector/finder.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace braxmore {
namespace {

// Strips `raw` fed `piece` bytes at a time, so that sequences are cut at every place; with the
// vector windows of this processor, or with `windows` when one is given.
std::string stripped(const std::string& raw, std::size_t piece, colour_window_stripper windows = nullptr,
                     bool by_rule = false) {
    ansi_state state = ansi_state::text;
    std::string out;
    for (std::size_t at = 0; at < raw.size(); at += piece) {
        std::string block = raw.substr(at, piece);
        const std::size_t kept = windows != nullptr || by_rule
                                     ? strip_ansi_with(windows, state, block.data(), block.size())
                                     : strip_ansi(state, block.data(), block.size());
        block.resize(kept);
        out += block;
    }
    return out;
}

struct ansi_case {
    const char* raw;
    const char* expected;
};

TEST(StripAnsi, RemovesEverySequenceWhereverItStands) {
    const ansi_case cases[] = {
        {"plain text\n", "plain text\n"},
        {"\x1b[31mred\x1b[0m", "red"},       // CSI with parameters
        {"You sm\x1b[1mash", "You smash"},   // inside a word
        {"a\x1b[?25lb", "ab"},               // private parameters
        {"a\x1b[38;5;196mb", "ab"},          // long parameter lists
        {"\x1b]0;title\x07text", "text"},    // OSC ended by BEL
        {"\x1b]2;title\x1b\\text", "text"},  // OSC ended by ESC backslash
        {"\x1b]2;a\x1b"
         "b\x07text",
         "text"},           // an ESC inside OSC that is no terminator
        {"a\x1b=b", "ab"},  // ESC and one byte
        {"a\x1b\x1b"
         "b",
         "ab"},                                // ESC ESC is ESC and one byte
        {"cut\x1b[12\nnext", "cut\nnext"},     // a line feed ends a CSI and stays
        {"cut\x1b]title\nnext", "cut\nnext"},  // and an OSC
        {"cut\x1b\nnext", "cut\nnext"},        // and a lone ESC
        {"\x1b[1;2\rmX", "X"},                 // a carriage return inside a sequence goes with it
        {"tail\x1b[", "tail"},                 // a sequence cut by the end of the data
    };
    for (const ansi_case& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1000}}) {
            EXPECT_EQ(stripped(c.raw, piece), c.expected)
                << "raw " << testing::PrintToString(std::string(c.raw)) << ", " << piece << " bytes at a time";
        }
    }
}

// The rule one byte at a time, written as plainly as it reads: the reference for the removal,
// which moves plain text eight bytes at a time.
std::string stripped_plainly(const std::string& raw) {
    enum { text, escape, control, command, command_escape } state = text;
    std::string out;
    for (char byte : raw) {
        const auto value = static_cast<unsigned char>(byte);
        if (byte == '\n') {
            state = text;
            out += byte;
            continue;
        }
        switch (state) {
            case text:
                if (byte == '\x1b')
                    state = escape;
                else
                    out += byte;
                break;
            case escape: state = byte == '[' ? control : byte == ']' ? command : text; break;
            case control: state = value >= 0x40 && value <= 0x7E ? text : control; break;
            case command: state = byte == '\x07' ? text : byte == '\x1b' ? command_escape : command; break;
            case command_escape: state = byte == '\\' ? text : byte == '\x1b' ? command_escape : command; break;
        }
    }
    return out;
}

// Long runs of plain text between sequences, so that whole words move and the removal lags the
// reading by every distance; the blocks cut sequences and words everywhere.
TEST(StripAnsi, EqualsTheRuleByteByByteOnRandomColouredText) {
    std::mt19937 random(11);
    const std::string pieces[] = {
        "\x1b[1;31m", "\x1b[0m", "\x1b]0;title\x07", "\x1b=", "\x1b[38;5;196m", "\x1b]2;t\x1b\\", "\n", "\x1b",
        "\x1b[",      "\r\n"};
    for (int round = 0; round < 300; ++round) {
        std::string raw;
        while (raw.size() < 3000) {
            const std::size_t plain = random() % 40;
            for (std::size_t byte = 0; byte < plain; ++byte) raw += static_cast<char>('a' + random() % 26);
            raw += pieces[random() % std::size(pieces)];
        }
        const std::string expected = stripped_plainly(raw);
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{61}, std::size_t{4096}}) {
            ASSERT_EQ(stripped(raw, piece), expected) << "round " << round << ", " << piece << " bytes at a time";
        }
    }
}

// The vector windows take colours and plain text and leave any other window to the rule: a
// sequence cut by a window's end or at its last two bytes, an ESC among parameters, a line feed
// ending a sequence, sequences without parameters or longer than a window, other sequences
// right beside colours. The windows stand at every offset from the block's start.
TEST(StripAnsi, VectorWindowsEqualTheRule) {
    const auto strippers = runnable_colour_window_strippers();
    if (strippers[0] == nullptr && strippers[1] == nullptr) GTEST_SKIP() << "no vector colour removal here";
    std::mt19937 random(2612);
    const std::string pieces[] = {"\x1b[1;31m",
                                  "\x1b[0m",
                                  "\x1b[m",
                                  "\x1b[1\x1b[2m",
                                  "\x1b[12\n",
                                  "\x1b[3\r\xe9;4m",
                                  "\x1b[" + std::string(70, '1') + "m",
                                  "\x1b]0;title\x07",
                                  "\x1b=",
                                  "\x1b\x1b[5m",
                                  "\x1b\n",
                                  "\r\n",
                                  "["};
    for (int round = 0; round < 400; ++round) {
        std::string raw(static_cast<std::size_t>(random() % 64), 'p');
        while (raw.size() < 2000) {
            const std::size_t plain = random() % 3 == 0 ? random() % 90 : random() % 8;
            for (std::size_t byte = 0; byte < plain; ++byte) raw += static_cast<char>(' ' + random() % 95);
            raw += pieces[random() % std::size(pieces)];
        }
        const std::string expected = stripped_plainly(raw);
        for (std::size_t piece : {std::size_t{64}, std::size_t{65}, std::size_t{127}, std::size_t{4096}}) {
            ASSERT_EQ(stripped(raw, piece, nullptr, true), expected) << "round " << round << ", by the rule";
            for (std::size_t way = 0; way < strippers.size(); ++way) {
                if (strippers[way] == nullptr) continue;
                ASSERT_EQ(stripped(raw, piece, strippers[way]), expected)
                    << "round " << round << ", " << piece << " bytes at a time, vector way " << way;
            }
        }
    }
}

}  // namespace
}  // namespace braxmore
