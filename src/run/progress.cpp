#include "run/progress.hpp"

#include <array>
#include <string_view>

#include "run/message.hpp"
#include "sys/output.hpp"
#include "sys/platform.hpp"

namespace braxmore {
namespace {

constexpr std::uint64_t quiet_ms = 1000;  // a scan shorter than this shows nothing
constexpr std::uint64_t unknown_size_interval_ms = 250;
constexpr std::string_view save_cursor =
    "\x1b"
    "7";
constexpr std::string_view erase_from_saved_cursor =
    "\x1b"
    "8"
    "\x1b[K";
constexpr std::string_view erase_to_line_end = "\x1b[K";
constexpr std::string_view backspaces =
    "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b"
    "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";
constexpr std::string_view label = "Scanning... ";

// One update of the indicator, put together before it is written in one piece.
struct update_text {
    std::array<char, 160> storage{};
    message_builder text{storage};
    update_text() = default;
    update_text(const update_text&) = delete;
    update_text& operator=(const update_text&) = delete;
    update_text& add(std::string_view part) {
        text.add(part);
        return *this;
    }
};

void send(const progress_state& state, const update_text& update) {
    if (state.target == progress_target::standard_error) {
        platform::write_standard_error(update.storage.data());
        return;
    }
    output::say(update.text.text());
    output::flush();
}

// Moves the cursor back over the indicator. It is written where the cursor stands, not at a
// line start: after a typed-ahead answer the cursor is still on the prompt's line.
void step_back(progress_state& state, update_text& text) {
    text.add(backspaces.substr(0, state.shown_length));
    state.shown_length = 0;
}

// Shows `shown` (a percentage, or the megabytes read and the rate) in place of what was shown.
void show(progress_state& state, std::string_view shown) {
    // The cursor's place is saved where the indicator starts, so that a fatal signal can take
    // it back there and erase the line, with the "^C" the terminal echoed after it.
    const bool first = !state.shown;
    update_text text;
    if (first) text.add(save_cursor);
    step_back(state, text);
    text.add(label);
    text.add(shown);
    state.shown = true;
    state.shown_length = label.size() + shown.size();  // at most 34: the backspaces cover it
    send(state, text);
    if (first)
        platform::set_fatal_signal_text(erase_from_saved_cursor, state.target == progress_target::standard_error);
}

// A scan of known size: the percentage, written only when it changes.
void report_percent(progress_state& state, std::uint64_t bytes_read) {
    std::uint64_t capped = bytes_read < state.total_bytes ? bytes_read : state.total_bytes;
    int percent = static_cast<int>(capped * 100 / state.total_bytes);
    if (percent == state.shown_percent) return;
    state.shown_percent = percent;
    update_text shown;
    shown.text.add_number(static_cast<std::uint64_t>(percent)).add("%");
    show(state, shown.text.text());
}

// A scan of unknown size (a pipe, a device): the megabytes read and the rate, a few times a second.
void report_bytes(progress_state& state, std::uint64_t bytes_read, std::uint64_t now_ms) {
    if (state.shown && now_ms - state.shown_ms < unknown_size_interval_ms) return;
    state.shown_ms = now_ms;
    const std::uint64_t elapsed_ms = now_ms - state.started_ms;
    update_text shown;
    shown.text.add_number(bytes_read / 1000000).add(" MB, ");
    shown.text.add_number(elapsed_ms == 0 ? 0 : bytes_read / 1000 / elapsed_ms).add(" MB/s");
    show(state, shown.text.text());
}

void report(std::uint64_t bytes_read, void* context) {
    auto& state = *static_cast<progress_state*>(context);
    if (!state.enabled) return;
    const std::uint64_t now_ms = platform::monotonic_milliseconds();
    if (now_ms - state.started_ms < quiet_ms) return;
    if (state.total_bytes > 0)
        report_percent(state, bytes_read);
    else
        report_bytes(state, bytes_read, now_ms);
}

}  // namespace

progress_sink start_progress(progress_state& state, std::uint64_t total_bytes, progress_target target) {
    state.total_bytes = total_bytes;
    state.started_ms = platform::monotonic_milliseconds();
    state.shown_percent = -1;
    state.shown_length = 0;
    state.shown = false;
    state.target = target;
    // Only on a terminal: redirected, a stream must hold exactly the tool's own lines.
    const bool terminal = target == progress_target::standard_error ? platform::error_is_smart_terminal()
                                                                    : platform::output_is_smart_terminal();
    // The dialogue shows a percentage only, as ever; the command line also the bytes read of an
    // input of unknown size, so that a long read of a pipe or a device is seen to go on.
    state.enabled = terminal && (total_bytes > 0 || target == progress_target::standard_error);
    return progress_sink{report, &state};
}

void end_progress(progress_state& state) {
    if (!state.shown) return;
    update_text text;
    step_back(state, text);
    text.add(erase_to_line_end);
    send(state, text);
    platform::set_fatal_signal_text({}, false);
    state.shown_percent = -1;
    state.shown = false;
}

}  // namespace braxmore
