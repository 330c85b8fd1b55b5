// The captures of a run without dialogue: every one scanned into the run's records in
// command-line order, with --explain's lines and --by-file's reports on the way.
#pragma once

#include <string_view>

#include "analysis/scan/lettercase.hpp"
#include "run/capture_step.hpp"
#include "run/cmdline.hpp"

namespace braxmore {

/// Scans every capture of the command line into the run's records (with --by-file, each one's
/// report first), looking again at their start for the texts no line counted as; a message and
/// status_aborted when one cannot be opened or read.
int scan_captures(run_state& state, const command_line& line, text_search& second_look);

/// The name a capture is shown by: "(standard input)" for "-".
const char* shown_capture_name(const char* name);

/// "==> NAME <==", the line a report by file stands under.
void say_report_heading(std::string_view name);

/// "==> PREFIXNAME <==": the heading of one attack's report.
void say_report_heading(std::string_view prefix, std::string_view name);

}  // namespace braxmore
