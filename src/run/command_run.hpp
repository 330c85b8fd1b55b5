// A run without dialogue: the three files from the command line, one report on standard
// output, every message one line on standard error. (--follow is in follow.hpp.)
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "report/export.hpp"
#include "report/report.hpp"
#include "run/capture_step.hpp"
#include "run/cmdline.hpp"

namespace braxmore {

/// Exit status of a command line that could not be used.
inline constexpr int status_usage = 2;

/// Reads the weapon and monster files, scans every capture and prints the report in the
/// chosen format; returns the exit status.
int run_report(run_state& state, const command_line& line);

/// Reads the weapon and monster files of the command line into the run's state, with fresh
/// records; a message and status_aborted when one cannot be read.
int read_setup_files(run_state& state, const command_line& line);

/// The files of the run, for the JSON export.
report_sources sources_of(const run_state& state, const command_line& line);

/// How the command line's table is laid out: names made visible; a pattern file's figures exact,
/// its columns as wide as what they hold.
table_options table_options_of(const run_state& state, const command_line& line);

/// Opens the HTML page of the run: its files, rules and when it was made.
void start_html_page(const run_state& state, const command_line& line);

/// When the report is made, in seconds since 1970 (UTC): SOURCE_DATE_EPOCH when it is set to a
/// whole number, else now.
std::int64_t report_time();

/// `seconds` since 1970 as ISO 8601 UTC ("2027-01-03T02:40:00Z"), in `room`.
std::string_view made_at(std::int64_t seconds, std::array<char, 32>& room);

/// Prints the report of the run's records in the command line's format.
void print_report(run_state& state, const command_line& line);

/// Reads the weapon and monster files and prints a pattern file that says what they say
/// (--convert); returns the exit status.
int run_convert(run_state& state, const command_line& line);

/// Says what is wrong with the command line, and where help is (or that its weapon file is a
/// pattern file by another name); returns status_usage.
int usage_failed(run_state& state, const command_line& line);

/// Prints the help text; returns status_complete.
int show_help();

/// Prints the name and version; returns status_complete.
int show_version();

}  // namespace braxmore
