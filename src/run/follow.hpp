// --follow: one capture read as the game client appends to it, the report kept up to date.
#pragma once

#include "run/capture_step.hpp"
#include "run/cmdline.hpp"

namespace braxmore {

/// Follows one capture as it grows (--follow); returns the exit status.
int run_follow(run_state& state, const command_line& line);

}  // namespace braxmore
