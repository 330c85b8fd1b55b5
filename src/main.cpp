// braxmore: weapon accuracy from a game capture file.
#include <exception>
#include <memory>
#include <new>

#include "run/capture_step.hpp"
#include "run/cmdline.hpp"
#include "run/command_run.hpp"
#include "run/compare_run.hpp"
#include "run/dialogue.hpp"
#include "run/follow.hpp"
#include "sys/platform.hpp"

namespace {

int run(int argc, char** argv) {
    // The run's fixed storage, too large for the stack and made once: from the heap, so that a
    // process allowed less memory than it needs ends with a message, not with a failed start.
    const std::unique_ptr<braxmore::run_state> storage(new braxmore::run_state);
    braxmore::run_state& state = *storage;
    if (argc <= 1) return braxmore::finish_run(braxmore::run_dialogue(state));  // the dialogue, as ever
    braxmore::command_line line = braxmore::parse_command_line(argc, argv);
    switch (line.what) {
        case braxmore::command::usage_error: return braxmore::usage_failed(state, line);
        case braxmore::command::help: return braxmore::finish_run(braxmore::show_help());
        case braxmore::command::version: return braxmore::finish_run(braxmore::show_version());
        case braxmore::command::convert: return braxmore::finish_run(braxmore::run_convert(state, line));
        case braxmore::command::dialogue:
        case braxmore::command::report: break;
    }
    if (line.follow) return braxmore::finish_run(braxmore::run_follow(state, line));
    if (line.compare) return braxmore::finish_run(braxmore::run_compare(state, line));
    return braxmore::finish_run(braxmore::run_report(state, line));
}

}  // namespace

int main(int argc, char** argv) {
    braxmore::platform::startup();
    // Nothing is meant to throw; should anything, the run ends with one line and its status,
    // never by the library's terminate.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        braxmore::platform::leave_key_mode();
        braxmore::platform::write_standard_error("braxmore: out of memory\n");
    } catch (...) {
        braxmore::platform::leave_key_mode();
        braxmore::platform::write_standard_error("braxmore: the run failed unexpectedly\n");
    }
    return braxmore::status_aborted;
}
