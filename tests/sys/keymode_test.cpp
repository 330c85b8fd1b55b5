// The terminal's key mode against signals that arrive in the middle of a mode switch. A probe
// inside the switch raises the signal at the worst moment; it must wait until the switch is
// complete. The tool runs in a child on a pseudo-terminal of its own.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sys/faults.hpp"
#include "sys/platform.hpp"

namespace braxmore {
namespace {

constexpr int modes_sane = 0;
constexpr int modes_left_in_key_mode = 1;
constexpr int no_terminal = 2;

// Runs `body` in a child whose standard input is a new pseudo-terminal; the child's exit status.
int on_terminal(void (*body)()) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return no_terminal;
    const char* name = ptsname(master);
    pid_t child = fork();
    if (child == 0) {
        setsid();  // a session of its own, so the terminal becomes its controlling one
        int terminal = open(name, O_RDWR);
        if (terminal < 0) _exit(no_terminal);
        dup2(terminal, STDIN_FILENO);
        platform::startup();
        body();
        struct termios modes {};
        if (tcgetattr(STDIN_FILENO, &modes) != 0) _exit(no_terminal);
        _exit((modes.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO) ? modes_sane : modes_left_in_key_mode);
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stop_signal_inside_a_switch() { raise(SIGTSTP); }

struct race_case {
    const char* fault;
    void (*body)();
};

TEST(KeyMode, SignalInsideAModeSwitchWaitsForIt) {
    const race_case cases[] = {
        // Ctrl-Z between restoring the modes and clearing the flag: the stop handler took the
        // key mode back, and then the flag was cleared, leaving the terminal without echo.
        {"Ctrl-Z while the modes are being restored",
         [] {
             platform::enter_key_mode();
             faults::set_mode_switch_probe(stop_signal_inside_a_switch);
             platform::leave_key_mode();
         }},
        {"Ctrl-Z while key mode is being entered",
         [] {
             faults::set_mode_switch_probe(stop_signal_inside_a_switch);
             platform::enter_key_mode();
             faults::set_mode_switch_probe(nullptr);
             platform::leave_key_mode();
         }},
        {"restoring twice",
         [] {
             platform::enter_key_mode();
             platform::leave_key_mode();
             platform::leave_key_mode();
         }},
    };
    for (const race_case& c : cases) {
        int result = on_terminal(c.body);
        if (result == no_terminal) GTEST_SKIP() << "no pseudo-terminal here";
        EXPECT_EQ(result, modes_sane) << c.fault;
    }
}

}  // namespace
}  // namespace braxmore
