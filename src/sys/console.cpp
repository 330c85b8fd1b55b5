#include "sys/console.hpp"

#include "sys/output.hpp"
#include "sys/platform.hpp"

namespace braxmore::console {

void clear_screen() {
    if (platform::output_is_smart_terminal()) output::say("\x1b[H\x1b[2J");
}

namespace {

// Upper-cases the letters a to z in place; every other byte stays.
void uppercase(char* text, std::size_t length) {
    for (std::size_t index = 0; index < length; ++index) {
        if (text[index] >= 'a' && text[index] <= 'z') text[index] = static_cast<char>(text[index] - 'a' + 'A');
    }
}

}  // namespace

answer_status ask(byte_source& input, line_buffer& buffer, const answer_rule& rule, std::size_t& length) {
    const std::size_t longest = rule.limit - 2;
    for (;;) {
        output::say(rule.prompt);
        output::flush();
        if (!output::healthy()) return answer_status::output_failed;
        line_read read = read_line(input, buffer, rule.limit);
        if (read.status != read_status::line) return answer_status::end_of_input;
        // An over-long answer is cut, and the rest of its line must not answer the next question.
        if (!read.took_line_end) skip_rest_of_line(input);
        length = read.length < longest ? read.length : longest;
        buffer[length] = 0;
        if (rule.file_name) uppercase(buffer.data(), length);
        if (length > 0 || !rule.ask_again_if_empty) return answer_status::answered;
    }
}

void say_end_of_input() {
    output::say("\nEnd of input\n");
    output::say("Aborting...\n");
}

namespace {
// Keeps the terminal in single-key mode for as long as it lives.
struct key_mode_guard {
    key_mode_guard() { platform::enter_key_mode(); }
    ~key_mode_guard() { platform::leave_key_mode(); }
    key_mode_guard(const key_mode_guard&) = delete;
    key_mode_guard& operator=(const key_mode_guard&) = delete;
};
}  // namespace

bool wait_key(byte_source& input) {
    output::flush();
    if (!output::healthy()) return false;
    if (input.position < input.filled) {  // typed ahead: already in the buffer
        take_byte(input);
        return true;
    }
    key_mode_guard guard;
    take_byte(input);
    return true;
}

}  // namespace braxmore::console
