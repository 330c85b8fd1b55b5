// braxmore: weapon accuracy from a game capture file.
#include "run/batch.hpp"
#include "run/cmdline.hpp"
#include "run/runflow.hpp"
#include "sys/platform.hpp"

int main(int argc, char** argv) {
    // Static: the run's fixed storage is too large for the stack, and lives for the whole run.
    static braxmore::run_state state;
    braxmore::platform::startup();
    if (argc <= 1) return braxmore::finishrun(braxmore::runbraxmore(state));  // the dialogue, as ever
    braxmore::command_line line = braxmore::parsecommandline(argc, argv);
    switch (line.what) {
        case braxmore::command::usage_error: return braxmore::usage_failed(line);
        case braxmore::command::help: return braxmore::finishrun(braxmore::showhelp());
        case braxmore::command::version: return braxmore::finishrun(braxmore::showversion());
        case braxmore::command::dialogue:
        case braxmore::command::report: break;
    }
    return braxmore::finishrun(braxmore::runreport(state, line));
}
