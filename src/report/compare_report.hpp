// The comparison of two sides as a table, CSV and JSON. Rows come monster by monster (in list
// order, or for rows the scans named in the order A met them, then B), the totals last, then the
// monsters with swings on one side only, by side.
#pragma once

#include "analysis/tally/tally.hpp"

namespace braxmore {

/// Prints the comparison of side A's records `a` with side B's `b` as a table within 79
/// columns (with `wide`, every name in full), the intervals left to the exports.
void print_comparison_table(const monster_list& a, const monster_list& b, bool wide);

/// Prints it as CSV, with CR LF line ends.
void print_comparison_csv(const monster_list& a, const monster_list& b);

/// Prints it as a section of the HTML page: the rows as a table with the CSV's columns, and a
/// chart of the two sides' intervals with the verdicts.
void print_html_comparison(const monster_list& a, const monster_list& b);

/// Prints it as one JSON object: "comparison", "only_a", "only_b".
void print_comparison_json(const monster_list& a, const monster_list& b);

}  // namespace braxmore
