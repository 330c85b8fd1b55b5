#include "run/compare_run.hpp"

#include <string_view>

#include "report/compare_report.hpp"
#include "report/html.hpp"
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

}  // namespace

int run_compare(run_state& state, const command_line& line) {
    if (int status = read_setup_files(state, line); status != status_complete) return status;
    if (line.compare_attacks != nullptr) {  // a rule set without attacks lacks any attack named
        const std::string_view attacks = line.compare_attacks;
        say_error([&](message_builder& text) {
            text.add_quoted(state.weapon_path.data())
                .add(" has no attack ")
                .add_quoted(attacks.substr(0, attacks.find(',')))
                .add("; try 'braxmore --help'");
        });
        return status_usage;
    }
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
    switch (line.format) {
        case report_format::table:
            print_comparison_table(state.side_a_list, state.list, line.wide);
            say_side(side_a, "A:");
            say_side(side_b, "B:");
            break;
        case report_format::csv: print_comparison_csv(state.side_a_list, state.list); break;
        case report_format::json: print_comparison_json(state.side_a_list, state.list); break;
        case report_format::html:
            start_html_page(state, line);
            print_html_comparison(state.side_a_list, state.list);
            print_html_end();
            break;
    }
    // The warnings speak of both sides' lines and names.
    add_tallies(state.list, state.lines, state.side_a_list, side_a_lines);
    say_warnings(state, second_look);
    return status_complete;
}

}  // namespace braxmore
