/*
 * Feeds prepared input to console::ask and checks the prompts it prints, the answer it returns and
 * what it leaves in the input. ask_once redirects the output into a string, asks a single
 * question, then reads one more line from the same source. That extra line shows whether the tail
 * of an over-long answer would be taken for the answer to the next question. Running out of input
 * is tested apart from the table, whose cases must all be answered.
 */
#include "sys/console.hpp"

#include <gtest/gtest.h>

#include <string>

#include "sys/output.hpp"

namespace braxmore {
namespace {

// Output sink for output::redirect; context is the std::string to append to. The text is taken by
// size, so it need not end in a zero.
bool append_to_string(const char* data, std::size_t size, void* context) {
    static_cast<std::string*>(context)->append(data, size);
    return true;
}

// What one question produced. answer stays empty unless the status is answered, and next is empty
// both for an empty line and for no line at all.
struct asked {
    std::string output;
    std::string answer;
    console::answer_status status;
    std::string next;  // the line that follows, to see what the answer left behind
};

// Runs one question from start to finish; input has to outlive the call because the source is
// attached to its bytes.
asked ask_once(const std::string& input, const console::answer_rule& rule) {
    asked result;
    output::redirect(append_to_string, &result.output);
    byte_source source;
    attach_memory(source, input.data(), input.size());
    line_buffer buffer{};
    std::size_t length = 0;
    result.status = console::ask(source, buffer, rule, length);
    // Copied before the next read, which reuses the same buffer.
    if (result.status == console::answer_status::answered) result.answer.assign(buffer.data(), length);
    line_read next = read_line(source, buffer, 255);
    if (next.status == read_status::line) result.next.assign(buffer.data(), next.length);
    // Flush while the redirect still holds, so that pending prompt text lands in result.output.
    // The redirect is then undone before returning, since its context points at the local result.
    output::flush();
    output::redirect(nullptr, nullptr);
    return result;
}

// A limit of 14 leaves room for 12 characters, the length of "FIGHTLOG.TXT". Under this rule
// answers are upper-cased and an empty one is asked again.
constexpr console::answer_rule capture_rule{"\nCapture file: ", 14, true, true};
// The limit of 40 keeps 38 characters. Case is left alone and an empty answer is accepted.
constexpr console::answer_rule name_rule{"", 40, false, false};

// One input and what must come of it; fault describes the wrong behaviour the case would expose.
struct answer_case {
    const char* fault;
    std::string input;
    console::answer_rule rule;
    std::string output, answer, next;
};

class AnswerRule : public testing::TestWithParam<answer_case> {};

TEST_P(AnswerRule, GivesAnswerPromptsAndLeftover) {
    const answer_case& c = GetParam();
    asked result = ask_once(c.input, c.rule);
    EXPECT_EQ(result.status, console::answer_status::answered) << c.fault;
    EXPECT_EQ(result.output, c.output) << c.fault;
    EXPECT_EQ(result.answer, c.answer) << c.fault;
    EXPECT_EQ(result.next, c.next) << c.fault;
}

// Upper-casing touches ASCII letters only, so the \xe9 bytes stay as they are. "\n\nx\n" prints
// the prompt three times, while a single blank already counts as an answer.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerRule,
    testing::Values(answer_case{"file name not upper-cased", "log.txt\nrest\n", capture_rule,
                                "\nCapture file: ", "LOG.TXT", "rest"},
                    answer_case{"bytes above 127 changed by upper-casing", "\xe9t\xe9\n", capture_rule,
                                "\nCapture file: ", "\xe9T\xe9", ""},
                    answer_case{"empty answer not asked again", "\n\nx\n", capture_rule,
                                "\nCapture file: \nCapture file: \nCapture file: ", "X", ""},
                    answer_case{"a blank taken as empty", " \n", capture_rule, "\nCapture file: ", " ", ""},
                    answer_case{"12 characters cut", "fightlog.txt\nnext\n", capture_rule,
                                "\nCapture file: ", "FIGHTLOG.TXT", "next"},
                    answer_case{"over-long answer leaks into the next question", "abcdefghijklmnopq\nnext\n",
                                capture_rule, "\nCapture file: ", "ABCDEFGHIJKL", "next"},
                    answer_case{"13 characters leave the 13th for the next question", "abcdefghijklm\nnext\n",
                                capture_rule, "\nCapture file: ", "ABCDEFGHIJKL", "next"},
                    answer_case{"CRLF answers keep a CR", "orc\r\nnext\n", name_rule, "", "orc", "next"},
                    answer_case{"empty monster name asked again", "\nnext\n", name_rule, "", "", "next"},
                    answer_case{"typed name cut wrongly", std::string(38, 'n') + "xyz\nnext\n", name_rule, "",
                                std::string(38, 'n'), "next"},
                    answer_case{"an answer without line end lost", "last", name_rule, "", "last", ""}));

// Here "\n\n" gives two empty answers, each asked again until the input runs out; name_rule would
// have accepted the first. Byte 26 ends the input before "ignored" is reached.
TEST(AnswerRule, EndOfInputIsReported) {
    for (const char* input : {"", "\n\n", "\x1aignored\n"}) {
        asked result = ask_once(input, capture_rule);
        EXPECT_EQ(result.status, console::answer_status::end_of_input) << "input: " << input;
    }
}

}  // namespace
}  // namespace braxmore
