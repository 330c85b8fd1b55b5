/*
 * Prints the rows as one report or, when the pattern file has several attacks, as one report for
 * each attack and a last one for all of them, in text, HTML or CSV. has_attacks picks the path,
 * and select_attack fills views kept in the run state with the rows to print. The attacks share
 * one view, so the rows of one must be printed before the next is selected.
 */
#include "run/attack_report.hpp"

#include <array>

#include "report/report.hpp"
#include "run/captures.hpp"
#include "run/command_run.hpp"
#include "run/fight_report.hpp"
#include "run/message.hpp"
#include "sys/output.hpp"

namespace braxmore {

// The inner call goes to the overload taking a pattern set, so this does not recurse.
bool has_attacks(const run_state& state) { return has_attacks(rules_of(state.actions)); }

const monster_list& report_rows(run_state& state, const monster_list& rows) {
    if (!has_attacks(state)) return rows;
    // Attacks are numbered from 0, and -1 asks for all of them added up. The sum has its own view,
    // so attack_view keeps its rows; the next call refills what the returned reference shows.
    select_attack(rows, -1, state.all_attacks_view);
    return state.all_attacks_view;
}

const attack_rows* attacks_of(run_state& state, const monster_list& rows, attack_rows& storage) {
    if (!has_attacks(state)) return nullptr;
    // The result points to `rows` and to the view in `state`, and lives in `storage`, so all three
    // must outlast its use.
    storage = attack_rows{&rows, rules_of(state.actions), &state.attack_view};
    return &storage;
}

void print_tables(run_state& state, const command_line& line, const monster_list& rows, bool capture_only) {
    table_options options = table_options_of(state, line);
    // Declared at this level because `options` may point to it until the last table is printed.
    fight_view fights;
    options.fights = fights_to_list(state, line, capture_only, fights);
    if (!has_attacks(state)) {
        print_table(rows, options);
        return;
    }
    const pattern_set& rules = *rules_of(state.actions);
    for (int attack = 0; attack < rules.attack_count; ++attack) {
        select_attack(rows, attack, state.attack_view);
        say_report_heading("attack: ", name_of(rules.attacks[static_cast<std::size_t>(attack)]));
        print_table(state.attack_view, options);
        options.fights = nullptr;  // listed once, before the first attack's rows
        output::say("\n");
    }
    say_report_heading("all attacks");
    print_table(report_rows(state, rows), options);
}

void print_html_sections(run_state& state, const command_line& line, const monster_list& rows, std::string_view heading,
                         const html_data* data, bool capture_only) {
    fight_view fights;
    if (const fight_view* listed = fights_to_list(state, line, capture_only, fights); listed != nullptr) {
        print_html_fights(*listed);
    }
    if (!has_attacks(state)) {
        print_html_report(heading, rows, exact_figures(state), data);
        return;
    }
    const pattern_set& rules = *rules_of(state.actions);
    std::array<char, 4 * path_size + 64> storage;
    for (int attack = 0; attack < rules.attack_count; ++attack) {
        // Each title is built in the same storage, so it must be printed before the next one is
        // begun.
        message_builder title(storage);
        if (!heading.empty()) title.add(heading).add(", ");
        title.add("attack: ").add(name_of(rules.attacks[static_cast<std::size_t>(attack)]));
        select_attack(rows, attack, state.attack_view);
        print_html_report(title.text(), state.attack_view, exact_figures(state), nullptr);
    }
    message_builder title(storage);
    if (!heading.empty()) title.add(heading).add(", ");
    title.add("all attacks");
    print_html_report(title.text(), report_rows(state, rows), exact_figures(state), data);
}

void print_csv_report_rows(run_state& state, const monster_list& rows, const std::string_view* file) {
    // Only passed on, not dereferenced, until has_attacks has answered true.
    const pattern_set* rules = rules_of(state.actions);
    if (!has_attacks(state)) {
        print_csv_rows(rows, csv_lead{file, nullptr}, rules, exact_figures(state));
        return;
    }
    for (int attack = 0; attack < rules->attack_count; ++attack) {
        select_attack(rows, attack, state.attack_view);
        const std::string_view name = name_of(rules->attacks[static_cast<std::size_t>(attack)]);
        print_csv_rows(state.attack_view, csv_lead{file, &name}, rules, exact_figures(state));
    }
    // Its address is passed, where a list without several attacks passes null, so these rows keep
    // the attack field and line up with the rows above.
    const std::string_view all;
    print_csv_rows(report_rows(state, rows), csv_lead{file, &all}, rules, exact_figures(state));
}

}  // namespace braxmore
