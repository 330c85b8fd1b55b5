// The dialogue: the weapon, monster and capture files asked for in turn, the scan and the report.
#pragma once

#include "run/run_state.hpp"

namespace braxmore {

/// Runs the whole dialogue, scan and report; returns the exit status.
int run_dialogue(run_state& state);

}  // namespace braxmore
