// The report of a pattern file with several attacks: each attack's rows on their own, under a
// heading that names it, then all attacks added up by monster. With one attack the report is the
// list's, as ever.
#pragma once

#include <string_view>

#include "report/export.hpp"
#include "report/html.hpp"
#include "run/cmdline.hpp"
#include "run/run_state.hpp"

namespace braxmore {

/// Whether the run's pattern file has several attacks.
bool has_attacks(const run_state& state);

/// The rows a report shows as one list: `rows` itself, or with several attacks all of them
/// added up by monster.
const monster_list& report_rows(run_state& state, const monster_list& rows);

/// The attacks of `rows` for the JSON export: none (null) without several.
const attack_rows* attacks_of(run_state& state, const monster_list& rows, attack_rows& storage);

/// Prints the table of `rows`: with several attacks each attack's under "==> attack: NAME <==",
/// then all of them under "==> all attacks <==", a blank line between.
/// With --fights, the fights (of the capture in hand with `capture_only`) come after the first
/// table's heading line.
void print_tables(run_state& state, const command_line& line, const monster_list& rows, bool capture_only);

/// Prints the HTML sections of `rows`: with several attacks one for each, headed "HEADING,
/// attack: NAME" (or "attack: NAME"), then all of them ("HEADING, all attacks") with the charts
/// of `data`.
/// With --fights, a table of the fights (of the capture in hand with `capture_only`) comes first.
void print_html_sections(run_state& state, const command_line& line, const monster_list& rows, std::string_view heading,
                         const html_data* data, bool capture_only);

/// Prints the CSV rows of `rows` after the field `file` (null: none): with several attacks each
/// attack's rows after its name, then those of all attacks after an empty field.
void print_csv_report_rows(run_state& state, const monster_list& rows, const std::string_view* file);

}  // namespace braxmore
