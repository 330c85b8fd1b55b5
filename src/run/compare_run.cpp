#include "run/compare_run.hpp"

#include <array>
#include <string_view>

#include "report/compare_report.hpp"
#include "report/html.hpp"
#include "run/attack_report.hpp"
#include "run/captures.hpp"
#include "run/command_run.hpp"
#include "run/message.hpp"
#include "run/warnings.hpp"
#include "sys/output.hpp"

namespace braxmore {
namespace {

// The command line with only one side's captures.
command_line side_of(const command_line& line, bool side_b) {
    command_line side = line;
    if (side_b) {
        side.capture_files = line.capture_files + line.side_b_first;
        side.capture_count = line.capture_count - line.side_b_first;
    } else {
        side.capture_count = line.side_b_first;
    }
    return side;
}

// "A: mon.log tue.log", the captures a side was made of.
void say_side(const command_line& side, std::string_view label) {
    static std::array<char, 4 * path_size + 16> storage;
    output::say(label);
    for (int index = 0; index < side.capture_count; ++index) {
        message_builder name(storage);
        name.add(" ").add_visible(shown_capture_name(side.capture_files[index]));
        output::say(name.text());
    }
    output::say("\n");
}

// "A: attack spear", the attack a side was made of.
void say_attack_side(std::string_view label, std::string_view name) {
    static std::array<char, 4 * attack_name_size + 16> storage;
    message_builder text(storage);
    text.add(label).add_visible(name).add("\n");
    output::say(text.text());
}

// The attack of the run's pattern file named `name`, or -1.
int attack_named(const run_state& state, std::string_view name) {
    const pattern_set* rules = rules_of(state.actions);
    for (int attack = 0; rules != nullptr && attack < rules->attack_count; ++attack) {
        const attack_label& label = rules->attacks[static_cast<std::size_t>(attack)];
        if (label.named && name_of(label) == name) return attack;
    }
    return -1;
}

// Prints the comparison of side A's records with side B's in the form asked for.
void print_comparison(run_state& state, const command_line& line, const monster_list& side_a,
                      const monster_list& side_b) {
    switch (line.format) {
        case report_format::table: print_comparison_table(side_a, side_b, line.wide); break;
        case report_format::csv: print_comparison_csv(side_a, side_b); break;
        case report_format::json: print_comparison_json(side_a, side_b); break;
        case report_format::html:
            start_html_page(state, line);
            print_html_comparison(side_a, side_b);
            print_html_end();
            break;
    }
}

// --compare=ATTACK,ATTACK: two attacks of the same captures, side A the first.
int compare_attacks(run_state& state, const command_line& line) {
    const std::string_view names = line.compare_attacks;
    const std::size_t comma = names.find(',');
    const std::string_view first = names.substr(0, comma);
    const std::string_view second = names.substr(comma + 1);
    const int attack_a = attack_named(state, first);
    const int attack_b = attack_named(state, second);
    if (attack_a < 0 || attack_b < 0) {
        say_error([&](message_builder& text) {
            text.add_quoted(state.weapon_path.data())
                .add(" has no attack ")
                .add_quoted(attack_a < 0 ? first : second)
                .add("; try 'braxmore --help'");
        });
        return status_usage;
    }
    text_search second_look;
    if (int status = scan_captures(state, line, second_look); status != status_complete) return status;
    select_attack(state.list, attack_a, state.side_a_list);
    select_attack(state.list, attack_b, state.attack_view);
    print_comparison(state, line, state.side_a_list, state.attack_view);
    if (line.format == report_format::table) {
        say_attack_side("A: attack ", first);
        say_attack_side("B: attack ", second);
    }
    say_warnings(state, second_look);
    return status_complete;
}

}  // namespace

int run_compare(run_state& state, const command_line& line) {
    if (int status = read_setup_files(state, line); status != status_complete) return status;
    if (line.compare_attacks != nullptr) return compare_attacks(state, line);
    text_search second_look;
    const command_line side_a = side_of(line, false);
    if (int status = scan_captures(state, side_a, second_look); status != status_complete) return status;
    copy_records(state.side_a_list, state.list);
    const line_tally side_a_lines = state.lines;
    // Side B from fresh records of the same names.
    reset_records(state.list);
    state.lines = line_tally{};
    const command_line side_b = side_of(line, true);
    if (int status = scan_captures(state, side_b, second_look); status != status_complete) return status;
    // With several attacks each side is all of them added up by monster.
    const monster_list* compared_a = &state.side_a_list;
    if (has_attacks(state)) {
        select_attack(state.side_a_list, -1, state.attack_view);
        compared_a = &state.attack_view;
    }
    print_comparison(state, line, *compared_a, report_rows(state, state.list));
    if (line.format == report_format::table) {
        say_side(side_a, "A:");
        say_side(side_b, "B:");
    }
    // The warnings speak of both sides' lines and names.
    add_tallies(state.list, state.lines, state.side_a_list, side_a_lines);
    say_warnings(state, second_look);
    return status_complete;
}

}  // namespace braxmore
