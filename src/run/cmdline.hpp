// The command line: no arguments for the dialogue, or options and the three file names for
// one report without a dialogue.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace braxmore {

/// How the report of a run without dialogue is written.
enum class report_format { table, csv, json, html };

/// What the command line asks for.
enum class command { dialogue, report, convert, help, version, usage_error };

/// Most threads --jobs takes.
inline constexpr int max_jobs = 1024;

/// The command line, read.
struct command_line {
    command what = command::dialogue;
    report_format format = report_format::table;
    bool strip_ansi = false;
    bool explain = false;                // every line that held a text, and what it counted as, before the report
    bool wide = false;                   // the table with every name in full
    bool by_file = false;                // a report for each capture, then the report of them all
    bool follow = false;                 // a live report of one capture as it grows
    int interval_ms = 1000;              // --follow without a terminal: the JSON feed's shortest time between objects
    int jobs = 0;                        // 0: as many as the processor has
    const char* pattern_file = nullptr;  // set: its rules stand for the weapon and monster files
    const char* weapon_file = nullptr;
    const char* monster_file = nullptr;
    char* const* capture_files = nullptr;
    int capture_count = 0;
    bool fights = false;   // --fights: every fight listed before the monster rows
    int gap_seconds = 30;  // --gap: a pause that ends a fight; 0: none does
    bool gap_given = false;
    bool compare = false;                   // --compare: two sides of captures, measure by measure
    const char* compare_attacks = nullptr;  // --compare=ATTACK,ATTACK: two attacks of the same captures
    bool has_vs = false;                    // --vs stood on the command line
    int side_b_first = 0;                   // with --vs: the index in capture_files of side B's first
    std::array<char, 1024> error{};         // for usage_error: what is wrong, one line without its end
    bool with_help_hint = true;             // for usage_error: the message points to --help
};

/// Reads the arguments (getopt_long, which may reorder argv).
command_line parse_command_line(int argc, char** argv);

/// Every long option the command line takes, as --help shows it ("--format=" for one with a value).
std::span<const std::string_view> long_option_names();

/// The text --help prints.
extern const char* const help_text;

}  // namespace braxmore
