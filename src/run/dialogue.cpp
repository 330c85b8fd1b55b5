/*
 * Takes one session from the first question to the printed report, with run_state carrying
 * everything between the steps. Both setup phases and the capture question read the same console
 * input through one shared buffer. The order is fixed: the monster list is read before its records
 * are reset, and both come before the scan. A step that fails ends the run with status_aborted and
 * no report.
 */
#include "run/dialogue.hpp"

#include "run/capture_step.hpp"

#include "run/message.hpp"

#include "report/report.hpp"
#include "setup/monsters.hpp"
#include "setup/weapon.hpp"
#include "sys/console.hpp"
#include "sys/output.hpp"
#include "sys/platform.hpp"
#include "sys/textbytes.hpp"

namespace braxmore {
namespace {

constexpr console::answer_rule capture_file_rule{"\nCapture file: ", 14, true, true};

// `message` ends with an open bracket that the tail closes, as in "[mon.log]"; the status is
// returned so a case can pass it straight on.
int abort_capture(std::string_view message, const file_name& capture_file_name) {
    say_about(message, capture_file_name, "]\n");
    output::say("Aborting....\n");
    return status_aborted;
}

}  // namespace

int run_dialogue(run_state& state) {
    attach_source(state.console_input, platform::standard_input());
    start_totals(state.list, state.lines);
    // The prompt table is a constant (action_string_desc): nothing to fill at run time.
    if (weapon_phase(state.console_input, state.setup_file, state.buffer, state.actions, state.config_file_name) ==
        phase_status::aborted) {
        return status_aborted;
    }
    if (monster_phase(state.console_input, state.setup_file, state.buffer, state.list, state.monster_file_name) ==
        phase_status::aborted) {
        return status_aborted;
    }
    // Clears the counts but keeps the names just read.
    reset_records(state.list);

    console::clear_screen();
    output::say("\n\nPlease enter the name of the capture file to be analyzed\n\n");
    std::size_t length = 0;
    if (console::ask(state.console_input, state.buffer, capture_file_rule, length) !=
        console::answer_status::answered) {
        console::say_end_of_input();
        return status_aborted;
    }
    // Only the first `length` bytes of the buffer are the answer; the request points at this copy,
    // not at the buffer.
    make_file_name(state.capture_file_name, std::string_view(state.buffer.data(), length), "");
    capture_request request;
    request.name = state.capture_file_name.data();
    switch (capture_step(state, request)) {
        case capture_status::scanned: break;
        case capture_status::open_failed:
            return abort_capture("Unable to open capture file [", state.capture_file_name);
        case capture_status::read_failed:
            return abort_capture("Unable to read capture file [", state.capture_file_name);
    }

    output::say("Processing complete... strike any key\n");
    // Standard output failed: nobody is there to strike the key or read the report.
    if (!console::wait_key(state.console_input)) return status_aborted;
    clear_and_print_report(state.list);
    return status_complete;
}

}  // namespace braxmore
