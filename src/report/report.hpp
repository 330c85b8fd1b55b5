// The report: the fixed-width table of the tallies.
#pragma once

#include "analysis/tally.hpp"
#include "report/figures.hpp"

namespace braxmore {

/// The figures worked out for one row of the main table.
struct derived_figures {
    float bs_avg = 0.0F;
    float crit_avg = 0.0F;
    float hit_avg = 0.0F;
    float crit_accy_avg = 0.0F;
    float hit_accy_avg = 0.0F;
};

/// The figures of a monster's row of the main table (its swings > 0).
derived_figures monster_figures(const mystruct& record);

/// The figures of the totals row; the rates stay 0 without a swing.
derived_figures totals_figures(const run_totals& totals);

/// Prints the report; a minimum of a kind that never occurred becomes 0.
void printtable(monster_list& list, run_totals& totals);

/// Clears the screen and prints the report.
void printreport(monster_list& list, run_totals& totals);

}  // namespace braxmore
