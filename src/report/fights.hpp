// The report's fights: with --fights, every fight in the order they opened, before the monster
// rows, as the table's lines, a CSV section and a JSON array.
#pragma once

#include "analysis/scan/fights.hpp"
#include "report/export.hpp"

namespace braxmore {

/// The fights a report lists, and how their times look.
struct fight_view {
    const fight_record* fights = nullptr;
    int count = 0;
    int first_number = 1;       // the number of the first, in the run
    bool timed = false;         // the rules read time stamps
    bool has_date = false;      // ... with a date
    bool has_fraction = false;  // ... with a fraction of a second
};

/// Prints the table's fight lines under their header, then a dashed rule `width` long; `wide`
/// gives every monster name in full.
void print_fight_lines(const fight_view& view, std::size_t width, bool wide);

/// Prints, under a live report, the fights still open (up to 8) and the last 3 that ended.
void print_fight_panel(const fight_view& view);

/// Prints the CSV section of fights: its header, a row a fight after the fields of `lead`, then
/// an empty line.
void print_fight_csv(const fight_view& view, const csv_lead& lead, bool exact);

/// Prints the HTML page's table of fights, under its heading.
void print_html_fights(const fight_view& view);

/// Writes `"fights": [...]`, each fight an object; on one line when `one_line`.
void say_json_fights(const fight_view& view, bool one_line, std::string_view indentation, bool exact);

}  // namespace braxmore
