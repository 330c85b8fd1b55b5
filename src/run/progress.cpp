#include "run/progress.hpp"

#include <charconv>
#include <string_view>

#include "sys/output.hpp"
#include "sys/platform.hpp"

namespace braxmore {
namespace {

constexpr std::uint64_t quiet_ms = 1000;  // a scan shorter than this shows nothing
constexpr std::string_view save_cursor =
    "\x1b"
    "7";
constexpr std::string_view erase_from_saved_cursor =
    "\x1b"
    "8"
    "\x1b[K";
constexpr std::string_view erase_to_line_end = "\x1b[K";
constexpr std::string_view backspaces = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";
constexpr std::string_view label = "Scanning... ";

// One update of the indicator, put together before it is written in one piece.
struct update_text {
    char bytes[64];
    std::size_t size = 0;
    void add(std::string_view text) {
        for (char byte : text) {
            if (size + 1 < sizeof bytes) bytes[size++] = byte;
        }
        bytes[size] = 0;
    }
};

void send(const progress_state& state, const update_text& text) {
    if (state.target == progress_target::standard_error) {
        platform::write_standard_error(text.bytes);
        return;
    }
    output::say(std::string_view(text.bytes, text.size));
    output::flush();
}

// Moves the cursor back over the indicator. It is written where the cursor stands, not at a
// line start: after a typed-ahead answer the cursor is still on the prompt's line.
void step_back(progress_state& state, update_text& text) {
    text.add(backspaces.substr(0, state.shown_length));
    state.shown_length = 0;
}

void report(std::uint64_t bytes_read, void* context) {
    auto& state = *static_cast<progress_state*>(context);
    if (!state.enabled || platform::monotonic_milliseconds() - state.started_ms < quiet_ms) return;
    std::uint64_t capped = bytes_read < state.total_bytes ? bytes_read : state.total_bytes;
    int percent = static_cast<int>(capped * 100 / state.total_bytes);
    if (percent == state.shown_percent) return;
    char digits[4];
    auto end = std::to_chars(digits, digits + sizeof digits, percent).ptr;
    std::string_view number(digits, static_cast<std::size_t>(end - digits));
    // The cursor's place is saved where the indicator starts, so that a fatal signal can take
    // it back there and erase the line, with the "^C" the terminal echoed after it.
    const bool first = state.shown_percent < 0;
    update_text text;
    if (first) text.add(save_cursor);
    step_back(state, text);
    text.add(label);
    text.add(number);
    text.add("%");
    state.shown_percent = percent;
    state.shown_length = label.size() + number.size() + 1;
    send(state, text);
    if (first)
        platform::set_fatal_signal_text(erase_from_saved_cursor, state.target == progress_target::standard_error);
}

}  // namespace

progress_sink startprogress(progress_state& state, std::uint64_t total_bytes, progress_target target) {
    state.total_bytes = total_bytes;
    state.started_ms = platform::monotonic_milliseconds();
    state.shown_percent = -1;
    state.shown_length = 0;
    state.target = target;
    // Only on a terminal: redirected, a stream must hold exactly the tool's own lines.
    const bool terminal = target == progress_target::standard_error ? platform::error_is_smart_terminal()
                                                                    : platform::output_is_smart_terminal();
    state.enabled = total_bytes > 0 && terminal;
    return progress_sink{report, &state};
}

void endprogress(progress_state& state) {
    if (state.shown_percent < 0) return;
    update_text text;
    step_back(state, text);
    text.add(erase_to_line_end);
    send(state, text);
    platform::set_fatal_signal_text({}, false);
    state.shown_percent = -1;
}

}  // namespace braxmore
