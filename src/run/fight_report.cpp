/*
 * Makes the run's fight store when it is needed and hands out views that point into it without
 * copying. A null store means no fights are kept, and allocating again empties the same store, so
 * earlier views no longer hold.
 */
#include "run/fight_report.hpp"

#include <new>

#include "sys/platform.hpp"

namespace braxmore {

bool allocate_fights(run_state& state, bool listed) {
    const pattern_set* rules = state.actions.patterns;
    // True also when no store is needed, so callers still test for null.
    if (rules == nullptr || (rules->time_line == 0 && !rules->has_end && !listed)) return true;
    if (state.fights == nullptr) {
        state.fights.reset(new_fight_store());  // records written as fights open
        if (state.fights == nullptr) return false;
        platform::advise_large_pages(state.fights->fights.data(), sizeof state.fights->fights);
    }
    state.fights->count = 0;
    state.fights->past_last = 0;
    state.capture_fights_from = 0;
    return true;
}

fight_tracking fight_tracking_of(const run_state& state, const command_line& line) {
    return fight_tracking{state.fights.get(), line.gap_seconds, line.fights || line.follow};  // listed, or shown live
}

fight_view all_fights(const run_state& state) {
    const pattern_set& rules = *state.actions.patterns;
    return fight_view{state.fights->fights.data(), state.fights->count, 1,
                      rules.time_line != 0,        rules.time.has_date, rules.time.has_fraction};
}

const fight_view* fights_to_list(const run_state& state, const command_line& line, bool capture_only,
                                 fight_view& storage) {
    if (!line.fights || state.fights == nullptr) return nullptr;
    storage = all_fights(state);
    // With 5 fights stored and capture_fights_from at 3, the view starts at the fourth, counts 2
    // and numbers from 4, as in the whole run's list.
    const int first = capture_only ? state.capture_fights_from : 0;
    storage.fights += first;
    storage.count -= first;
    storage.first_number += first;
    return &storage;
}

}  // namespace braxmore
