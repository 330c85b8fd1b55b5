// A comparison of two sides (--compare ... --vs ...): each side's captures scanned into records
// of their own, then the two compared measure by measure.
#pragma once

#include "run/cmdline.hpp"
#include "run/run_state.hpp"

namespace braxmore {

/// Reads the rules, scans side A's captures and then side B's, says the warnings of both, and
/// prints the comparison in the chosen format; returns the exit status.
int run_compare(run_state& state, const command_line& line);

}  // namespace braxmore
