/*
 * Keeps capture notes in fixed arrays, makes the chart stores on demand and settles the exit
 * status once output is flushed.
 */
#include "run/run_state.hpp"

#include <new>

#include "run/message.hpp"
#include "sys/output.hpp"

namespace braxmore {

void keep_capture_note(run_state& state, capture_note kind, std::string_view name) {
    const std::size_t room = state.note_names.size() - state.note_names_used;
    // The name needs a byte for its terminator; a note that fits only one array is dropped whole,
    // so kinds and names stay paired.
    if (name.size() + 1 > room || state.note_count == static_cast<int>(state.note_kinds.size())) return;
    name.copy(state.note_names.data() + state.note_names_used, name.size());
    state.note_names_used += name.size();
    state.note_names[state.note_names_used++] = 0;
    state.note_kinds[static_cast<std::size_t>(state.note_count++)] = kind;
}

bool allocate_html_data(run_state& state, bool by_file) {
    // A store already made is kept, so a repeated call allocates only what is still null.
    if (state.html_whole == nullptr) state.html_whole.reset(new (std::nothrow) html_data);
    if (by_file && state.html_capture == nullptr) state.html_capture.reset(new (std::nothrow) html_data);
    return state.html_whole != nullptr && (!by_file || state.html_capture != nullptr);
}

int finish_run(int status) {
    // Buffered output may fail only when flushed, so health is checked afterwards.
    output::flush();
    if (!output::healthy()) {
        say_output_failed(output::failure_reason());
        return status_aborted;
    }
    return status;
}

}  // namespace braxmore
