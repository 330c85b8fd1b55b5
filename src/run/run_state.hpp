// The state of one run, in fixed storage owned by main, and the exit statuses.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "analysis/rules/actions.hpp"
#include "analysis/rules/patterns.hpp"
#include "analysis/scan/scan.hpp"
#include "analysis/tally/tally.hpp"
#include "report/html_data.hpp"
#include "run/progress.hpp"
#include "setup/setupfile.hpp"
#include "sys/linereader.hpp"
#include "sys/platform.hpp"

namespace braxmore {

/// Exit status of a run that printed its report.
inline constexpr int status_complete = 0;

/// Exit status of every other run.
inline constexpr int status_aborted = 99;

/// Longest path the command line can name, terminator included.
inline constexpr std::size_t path_size = 4096;

/// A weapon or monster file's path from the command line, with its extension.
using path_name = std::array<char, path_size>;

/// What a warning says of one capture.
enum class capture_note : unsigned char {
    carriage_returns_alone,  // carriage returns but no line feed: lines may end in a CR alone
    utf16,                   // UTF-16, in which nothing can match
    code_page,               // bytes of 128 or more but no UTF-8, with names beyond ASCII to find
    no_time_stamp,           // no line began with the rules' time layout
};

/// All state of one run, in fixed storage owned by main.
struct run_state {
    line_buffer buffer{};
    byte_source console_input;
    byte_source setup_file;
    action_table actions;
    pattern_set patterns;                                // a pattern file's rules, when one was given
    std::array<char, rule_text_size> pattern_line;       // one line of the pattern file as read
    std::array<int, action_kinds> classic_rule_lines{};  // "rules: classic": the line of each kind's rule
    // Rows are made as they come into use: the memory of those never used is never touched.
    monster_list list{monster_list::rows_made_as_used{}};
    line_tally lines;
    monster_list whole_list{
        monster_list::rows_made_as_used{}};  // with --by-file: the run's records, while `list` holds one capture's
    line_tally whole_lines;
    // The records a capture counted again is added to, as they were, should its reading fail.
    monster_list recount_list{monster_list::rows_made_as_used{}};
    monster_list side_a_list{monster_list::rows_made_as_used{}};  // with --compare: side A's records
    // With several attacks: the rows of one attack, and of all added up by monster, as reported.
    monster_list attack_view{monster_list::rows_made_as_used{}};
    monster_list all_attacks_view{monster_list::rows_made_as_used{}};
    // With --format=html: what the charts draw of the whole run, and of the capture in hand
    // with --by-file; made once, when a page is asked for (allocate_html_data).
    // With a pattern file that has a 'time:' or an 'end:' line: the run's fights, made once.
    std::unique_ptr<fight_store> fights;
    int capture_fights_from = 0;  // with --by-file: the first fight of the capture in hand
    std::unique_ptr<html_data> html_whole;
    std::unique_ptr<html_data> html_capture;
    file_name config_file_name{};
    file_name monster_file_name{};
    file_name capture_file_name{};
    capture_storage capture;
    path_name weapon_path{};
    path_name monster_path{};
    path_name capture_path{};  // the capture being scanned, as opened
    // The captures' names as opened, in order, each with its terminator; those that no longer
    // fit are named as typed.
    std::array<char, 64 * 1024> opened_captures;
    std::size_t opened_captures_used = 0;
    int opened_capture_count = 0;
    bool opened_captures_full = false;
    // What the warnings say of single captures, in the order found: each note's kind, and the
    // capture's name with its terminator; those that no longer fit are left out.
    std::array<capture_note, 256> note_kinds;
    std::array<char, 16 * 1024> note_names;
    std::size_t note_names_used = 0;
    int note_count = 0;
};

/// Whether the report gives averages and rates exactly: a pattern file's, which are not the
/// weapon file's 32-bit figures ("rules: classic" keeps those).
inline bool exact_figures(const run_state& state) {
    return state.actions.patterns != nullptr && !state.actions.patterns->classic;
}

/// Keeps a note of the capture `name` for the warnings.
void keep_capture_note(run_state& state, capture_note kind, std::string_view name);

/// Closes a file on every way out of a step, unless it is not the step's to close (standard input).
struct file_guard {
    platform::file_handle file;
    bool owned = true;
    ~file_guard() {
        if (owned) platform::close_file(file);
    }
    file_guard() = default;
    file_guard(platform::file_handle handle, bool close_it) : file(handle), owned(close_it) {}
    file_guard(const file_guard&) = delete;
    file_guard& operator=(const file_guard&) = delete;
};

/// Makes the stores of the HTML page's charts, once (the capture's with `by_file`); false when
/// memory for them cannot be had.
bool allocate_html_data(run_state& state, bool by_file);

/// Flushes standard output and turns a failed write into the aborted status.
int finish_run(int status);

}  // namespace braxmore
