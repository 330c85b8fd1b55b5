// The report: the fixed-width table of the tallies.
#pragma once

#include "analysis/rules/patterns.hpp"
#include "analysis/tally/tally.hpp"
#include "report/figures.hpp"

namespace braxmore {

/// The figures worked out for one row of the main table.
struct derived_figures {
    float bs_avg = 0.0F;
    float crit_avg = 0.0F;
    float hit_avg = 0.0F;
    float crit_rate = 0.0F;      // crits per cent of swings
    float accuracy_rate = 0.0F;  // hits and crits per cent of swings
};

/// The figures of one row, a monster's or the totals'; averages of a kind that never carried
/// damage and rates without a swing stay 0.
derived_figures row_figures(const event_tally& events);

/// How the table is laid out.
struct table_options {
    bool wide = false;                          // every name in full, its column as wide as the longest shown
    bool exact = false;                         // averages and rates rounded from exact quotients, not 32-bit floats
    bool visible_names = false;                 // names with their control bytes escaped, padded by display width
    bool fit_columns = false;                   // every column as wide as what it shows, names in full
    const pattern_set* rules = nullptr;         // the pattern file counted by: a table of its declared kinds
    const struct fight_view* fights = nullptr;  // with --fights: a line a fight after the heading
};

/// Prints the report.
void print_table(const monster_list& list, const table_options& options);

/// Clears the screen and prints the report.
void clear_and_print_report(const monster_list& list);

}  // namespace braxmore
