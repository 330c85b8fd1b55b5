// Console operations and the answer rule.
#pragma once

#include <cstddef>
#include <string_view>

#include "sys/linereader.hpp"

namespace braxmore::console {

/// How an answer is treated.
struct answer_rule {
    std::string_view prompt;  // printed as it stands at each asking
    std::size_t limit;        // line read limit N; the answer is at most N-2 characters
    bool file_name;           // upper-case a to z
    bool ask_again_if_empty;
};

/// What asking produced: an answer, the end of the input, or standard output failing, which
/// ends the run as the end of the input does (nobody can see the question).
enum class answer_status { answered, end_of_input, output_failed };

/// Clears the screen and homes the cursor, only on a terminal that understands it.
void clear_screen();

/// Asks by the answer rule; the answer is left terminated in `buffer`, its length in `length`.
answer_status ask(byte_source& input, line_buffer& buffer, const answer_rule& rule, std::size_t& length);

/// Prints the two lines that end a run whose input ended while an answer was awaited.
void say_end_of_input();

/// Waits for one key on a terminal, or takes one byte of other input; returns at end of input.
/// False, without waiting, when standard output has failed.
bool wait_key(byte_source& input);

}  // namespace braxmore::console
