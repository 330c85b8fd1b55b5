// The capture step of the dialogue and of the command line alike, and the looks at a capture
// that the warnings need.
#pragma once

#include <string_view>

#include "analysis/scan/explain.hpp"
#include "analysis/scan/lettercase.hpp"
#include "analysis/scan/scan.hpp"
#include "run/progress.hpp"
#include "run/run_state.hpp"
#include "sys/platform.hpp"

namespace braxmore {

/// Looks at how a regular capture is encoded, for the warnings: (when a listed name goes beyond
/// ASCII) bytes of 128 or more without one UTF-8 sequence before the data's end.
void look_at_encoding(run_state& state, platform::file_handle capture_file, std::string_view name);

/// How the capture step ended.
enum class capture_status { scanned, open_failed, read_failed };

/// What the capture step is to do.
struct capture_request {
    const char* name = nullptr;        // the capture's name, as typed
    char* opened_name = nullptr;       // when set, receives the name found on disk (as long as `name`)
    bool from_standard_input = false;  // `name` stands for standard input
    scan_options options;
    progress_target target = progress_target::standard_output;
    const explain_sink* explain = nullptr;  // when set, every line that held a text goes to it
    // When set: the texts that no line counted as so far are looked for again at the start of a
    // regular file, as typed and in any letter case.
    text_search* second_look = nullptr;
};

/// The capture step of the dialogue and of the command line alike: opens the capture (or takes
/// standard input), scans it into the run's records with progress shown on the request's
/// target, and closes it. platform::failure_reason says why it failed; standard input closed is
/// a failed read.
capture_status capture_step(run_state& state, const capture_request& request);

/// The second look at a regular capture's start for the texts no line counted as so far; `name`
/// names the capture in what it finds.
void look_again(run_state& state, platform::file_handle capture_file, text_search& search, std::string_view name,
                bool strip_ansi);

}  // namespace braxmore
