// The one-line progress indicator of a long scan on a terminal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sys/progress_sink.hpp"

namespace braxmore {

/// Where the indicator is shown: the dialogue's standard output, or standard error when the
/// report itself goes to standard output.
enum class progress_target { standard_output, standard_error };

/// What the indicator knows of the scan it follows.
struct progress_state {
    std::uint64_t total_bytes = 0;  // the file's size; 0 when unknown
    std::uint64_t started_ms = 0;
    std::uint64_t shown_ms = 0;    // when the bytes read were last shown
    int shown_percent = -1;        // the percentage on the screen, -1 when none
    std::size_t shown_length = 0;  // characters of the indicator on the screen
    bool shown = false;            // the indicator is on the screen
    bool enabled = false;
    progress_target target = progress_target::standard_output;
};

/// Prepares the indicator for a scan of `total_bytes` (0: unknown); it shows only when its target
/// is a terminal, and for an unknown size only on standard error.
progress_sink start_progress(progress_state& state, std::uint64_t total_bytes,
                             progress_target target = progress_target::standard_output);

/// Erases the indicator wholly, if it was shown.
void end_progress(progress_state& state);

}  // namespace braxmore
