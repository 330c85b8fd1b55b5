// The report as data for other programs: CSV (RFC 4180) and JSON.
//
// Both hold a row for every monster with any event, in list order (so the rows add up to the
// totals), then the totals, with the table's figures: counts and extremes as integers, averages
// and rates as the very floats the table rounds, in the shortest form that reads back as that
// float, and each rate's Wilson bounds. An extreme or average of a kind that never happened is
// empty in CSV and null in JSON, where the table shows 0.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "analysis/rules/actions.hpp"
#include "analysis/tally/tally.hpp"

namespace braxmore {

/// The files a report was made from, for the JSON export: the first `opened_count` captures by
/// their names as opened (one after another in `opened_names`, each with its terminator), the
/// others as typed.
struct report_sources {
    std::string_view weapon_file;
    std::string_view monster_file;
    const char* const* capture_files = nullptr;
    int capture_count = 0;
    const char* opened_names = nullptr;
    int opened_count = 0;
};

/// Calls `visit(name)` for each capture of `sources` in order: by its name as opened where it has
/// one, else as typed.
template <typename Visit>
void for_each_capture_name(const report_sources& sources, Visit visit) {
    const char* opened = sources.opened_names;
    for (int index = 0; index < sources.capture_count; ++index) {
        if (index < sources.opened_count) {
            const std::string_view name(opened);
            visit(name);
            opened += name.size() + 1;
        } else {
            visit(std::string_view(sources.capture_files[index]));
        }
    }
}

/// The pattern file a report's rows were counted by, for the columns of the kinds it declares:
/// none for a weapon file.
const pattern_set* rules_of(const action_table& actions);

/// Rows of every attack of a pattern file with several, and a list to gather one attack's in:
/// what the reports of each attack are made from.
struct attack_rows {
    const monster_list* rows = nullptr;
    const pattern_set* rules = nullptr;
    monster_list* view = nullptr;
};

/// Whether a report is of several attacks, each reported on its own.
bool has_attacks(const pattern_set* rules);

/// Prints a header row, a row per monster with any event, and a totals row, with CR LF line ends;
/// with `exact`, averages and rates are the exact quotients as doubles, not the weapon file's floats.
/// `rules` adds the columns of its declared kinds.
void print_csv(const monster_list& list, const pattern_set* rules, bool exact = false);

/// Prints the CSV header row, with a first column "file" when asked, then "attack" with several
/// attacks.
void print_csv_header(bool file_column, const pattern_set* rules);

/// The fields a CSV row has before its monster: its file with a report by file, its attack with
/// several attacks (empty on the rows of all attacks together).
struct csv_lead {
    const std::string_view* file = nullptr;
    const std::string_view* attack = nullptr;
};

/// Prints the rows of a list and its totals row, each after the fields of `lead`.
void print_csv_rows(const monster_list& list, const csv_lead& lead, const pattern_set* rules, bool exact = false);

/// How print_json lays the object out.
struct json_options {
    bool one_line = false;                      // the whole object on one line, for a live feed
    bool after_sessions = false;                // print_json_session opened the object: close its "sessions" first
    bool exact = false;                         // averages and rates as exact quotients, not the weapon file's floats
    const attack_rows* attacks = nullptr;       // with several attacks: an "attacks" array after the totals
    const struct fight_view* fights = nullptr;  // with --fights: a "fights" array after the totals
};

/// Prints one JSON object: the weapon's texts, the files read, the monsters and the totals.
void print_json(const monster_list& list, const action_table& actions, const report_sources& sources,
                const json_options& options = {});

/// Prints one capture's part of a report by file: the first opens the object and its "sessions"
/// array; print_json with after_sessions then closes both.
void print_json_session(std::string_view file, const monster_list& list, bool first, const pattern_set* rules,
                        bool exact = false, const attack_rows* attacks = nullptr,
                        const struct fight_view* fights = nullptr);

/// Figures of a row after its name, as CSV and JSON give them.
inline constexpr std::size_t csv_figure_count = 26;

/// The names of a row's figures, in order: the CSV header after "monster".
std::span<const std::string_view> csv_figure_names();

/// A row's figures as CSV writes them: the digits of each, none for one that never happened.
struct csv_figures {
    std::array<std::array<char, 32>, csv_figure_count> text;
    std::array<std::uint8_t, csv_figure_count> lengths{};
    std::string_view field(std::size_t at) const { return {text[at].data(), lengths[at]}; }
};

/// The figures of a monster's record or of the totals; `exact` as for print_csv.
csv_figures csv_figures_of(const event_tally& events, bool exact);

/// Whether CSV gives a record a row: it had any event at all.
bool has_csv_row(const monster_tally& record);

/// Writes a name or file name as a CSV field, its control bytes escaped as the table shows them,
/// quoted where it must be and guarded where a spreadsheet would take it for a formula.
void say_csv_name(std::string_view name);

/// Writes `text` as a JSON string: valid UTF-8 is kept, any other byte is read as Latin-1.
void say_json_string(std::string_view text);

}  // namespace braxmore
