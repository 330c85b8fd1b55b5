// The fights of a run for its report: made when the pattern file reads time stamps or end lines,
// handed to each capture's scan, and listed with --fights.
#pragma once

#include "analysis/scan/fights.hpp"
#include "report/fights.hpp"
#include "run/cmdline.hpp"
#include "run/run_state.hpp"

namespace braxmore {

/// Makes the run's fight store when a pattern file's rules split captures into fights by time or
/// end lines, or --fights lists them; false when memory for it cannot be had.
bool allocate_fights(run_state& state, bool listed);

/// How a capture's scan keeps fights: none without a store.
fight_tracking fight_tracking_of(const run_state& state, const command_line& line);

/// Every fight of the run as it stands (open ones too), for the live view; the store must be made.
fight_view all_fights(const run_state& state);

/// The fights --fights lists: the run's, or with `capture_only` those of the capture in hand;
/// null without --fights or a store.
const fight_view* fights_to_list(const run_state& state, const command_line& line, bool capture_only,
                                 fight_view& storage);

}  // namespace braxmore
