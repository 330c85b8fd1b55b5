// The report as one self-contained HTML5 page: the files and rules, the monster table (the CSV's
// fields), and charts drawn as inline SVG: rates with their 95 % Wilson intervals (a forest
// plot), how the running accuracy settled, the damage numbers' histograms, and with --compare
// the two sides' intervals. No script, font or image from anywhere else: a Content Security
// Policy forbids every request.
//
// Structure other tools rely on: each chart is <figure class="chart" data-chart="KIND"> (forest,
// settle, histogram, compare) holding one <svg role="img"> with <title> and <desc>; the forest
// plot's marks are <circle class="mark" data-measure="accuracy|crit_rate"> with a
// <line class="interval">; the settle chart's points <circle class="point"> under a
// <path class="band">; the histogram's bars <rect class="bar" data-kind="hit|crit">; the monster
// table <table class="monsters">, its header the CSV's.
#pragma once

#include <cstddef>
#include <string_view>

#include "analysis/rules/actions.hpp"
#include "analysis/tally/tally.hpp"
#include "report/export.hpp"
#include "report/html_data.hpp"

namespace braxmore {

/// What the page's header says.
struct html_header {
    const action_table* actions = nullptr;  // the weapon's texts or rules
    report_sources sources;
    std::string_view made;  // when the report was made, ISO 8601 UTC
    std::string_view title;
};

/// Opens the page: its head, style and header.
void print_html_start(const html_header& header);

/// One report of the page: under `heading` (none when empty), the totals, the monster table and
/// the charts of `list`; `data` the running accuracies and damage numbers (null: no such charts).
void print_html_report(std::string_view heading, const monster_list& list, bool exact, const html_data* data);

/// Closes the page.
void print_html_end();

/// Writes `text` with &, <, >, " and ' as HTML character references.
void say_html_text(std::string_view text);

/// Writes a monster or file name as the table shows it (control bytes escaped), for HTML; at most
/// `most_columns` display columns of it.
void say_html_name(std::string_view name, std::size_t most_columns);

/// Writes `value` with `decimals` decimals (coordinates, labels).
void say_decimal(double value, int decimals);

/// Opens a chart of `kind`: its figure and an SVG of `width` by `height` units that scales to the
/// page, with `title` and `description` as its text alternative (plain text, escaped here).
void open_chart(std::string_view kind, int width, int height, std::string_view title, std::string_view description);

/// Closes a chart, `legend` (HTML) as its caption.
void close_chart(std::string_view legend);

}  // namespace braxmore
