#include "run/progress.hpp"

#include <charconv>
#include <string_view>

#include "sys/output.hpp"
#include "sys/platform.hpp"

namespace braxmore {
namespace {

constexpr std::uint64_t quiet_ms = 1000;  // a scan shorter than this shows nothing
constexpr std::string_view save_cursor = "\x1b" "7";
constexpr std::string_view erase_from_saved_cursor = "\x1b" "8" "\x1b[K";
constexpr std::string_view backspaces = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";

// Moves the cursor back over the indicator. It is written where the cursor stands, not at a
// line start: after a typed-ahead answer the cursor is still on the prompt's line.
void step_back(progress_state& state) {
    output::say(backspaces.substr(0, state.shown_length));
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
    constexpr std::string_view label = "Scanning... ";
    std::string_view number(digits, static_cast<std::size_t>(end - digits));
    // The cursor's place is saved where the indicator starts, so that a fatal signal can take
    // it back there and erase the line, with the "^C" the terminal echoed after it.
    const bool first = state.shown_percent < 0;
    if (first) output::say(save_cursor);
    state.shown_percent = percent;
    step_back(state);
    output::say(label);
    output::say(number);
    output::say("%");
    state.shown_length = label.size() + number.size() + 1;
    output::flush();
    if (first) platform::set_fatal_signal_text(erase_from_saved_cursor);
}

}  // namespace

progress_sink startprogress(progress_state& state, std::uint64_t total_bytes) {
    state.total_bytes = total_bytes;
    state.started_ms = platform::monotonic_milliseconds();
    state.shown_percent = -1;
    // Never when the output is redirected: it must hold exactly the tool's own lines.
    state.enabled = total_bytes > 0 && platform::output_is_smart_terminal();
    return progress_sink{report, &state};
}

void endprogress(progress_state& state) {
    if (state.shown_percent < 0) return;
    step_back(state);
    output::say("\x1b[K");  // erase from the cursor to the end of the line
    platform::set_fatal_signal_text({});
    state.shown_percent = -1;
}

}  // namespace braxmore
