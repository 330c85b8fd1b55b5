// braxmore: weapon accuracy from a game capture file.
#include "run/runflow.hpp"
#include "sys/platform.hpp"

int main() {
    // Static: the run's fixed storage is too large for the stack, and lives for the whole run.
    static braxmore::run_state state;
    braxmore::platform::startup();
    return braxmore::finishrun(braxmore::runbraxmore(state));
}
