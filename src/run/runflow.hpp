// The run from start to end: every phase in its order, and the exit status.
#pragma once

#include <array>
#include <cstddef>

#include "analysis/actions.hpp"
#include "analysis/scan.hpp"
#include "analysis/tally.hpp"
#include "setup/setupfile.hpp"
#include "sys/linereader.hpp"

namespace braxmore {

/// Exit status of a run that printed its report.
inline constexpr int status_complete = 0;

/// Exit status of every other run.
inline constexpr int status_aborted = 99;

/// Longest path the command line can name, terminator included.
inline constexpr std::size_t path_size = 4096;

/// A weapon or monster file's path from the command line, with its extension.
using path_name = std::array<char, path_size>;

/// All state of one run, in fixed storage owned by main.
struct run_state {
    line_buffer buffer{};
    byte_source console_input;
    byte_source setup_file;
    action_table actions;
    monster_list list;
    run_totals totals;
    file_name config_file_name{};
    file_name monster_file_name{};
    file_name capture_file_name{};
    capture_storage capture;
    path_name weapon_path{};
    path_name monster_path{};
};

/// Runs the whole dialogue, scan and report; returns the exit status.
int runbraxmore(run_state& state);

/// Flushes standard output and turns a failed write into the aborted status.
int finishrun(int status);

}  // namespace braxmore
