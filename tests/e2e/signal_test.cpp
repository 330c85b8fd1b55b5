// End-to-end: a fatal signal at any prompt or at the key wait ends the tool by that signal,
// with no temporary or partial file left behind.
#include <gtest/gtest.h>

#include <signal.h>

#include "e2e/harness.hpp"

namespace braxmore::e2e {
namespace {

const std::string sword_file =
    "You swing\r\nYou smash\r\nYou critically smash\r\nYou surprise smash\r\nYou lunge at\r\n";

struct stage {
    const char* where;
    bool weapon_exists;    // SWORD.CFG present before the run
    std::string input;     // sent before the signal
    std::string wait_for;  // the output ends with this when the tool waits
    std::vector<std::string> files_after;
};

const stage stages[] = {
    {"the weapon prompt", true, "", "\nConfig file: [.CFG] ", {"LOG.TXT", "ORCS.DAT", "SWORD.CFG"}},
    {"the first action text", false, "sword\n", "('You swing')\n", {"LOG.TXT", "ORCS.DAT"}},
    {"the last action text", false, "sword\na\nb\nc\nd\n", "('You lunge at')\n", {"LOG.TXT", "ORCS.DAT"}},
    {"the monster prompt",
     false,
     "sword\na\nb\nc\nd\ne\n",
     "\nMonster name file: [.DAT] ",
     {"LOG.TXT", "ORCS.DAT", "SWORD.CFG"}},
    {"the typed monster names",
     true,
     "sword\nogres\nogre\n",
     "to abort program!\n",
     {"LOG.TXT", "ORCS.DAT", "SWORD.CFG"}},
    {"the capture prompt", true, "sword\norcs\n", "\nCapture file: ", {"LOG.TXT", "ORCS.DAT", "SWORD.CFG"}},
    {"the key wait", true, "sword\norcs\nlog.txt\n", "strike any key\n", {"LOG.TXT", "ORCS.DAT", "SWORD.CFG"}},
};

// Every signal whose default action ends the process and that a program can catch.
const int fatal_signals[] = {
    SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef __linux__
    SIGPOLL, SIGPWR,  SIGSTKFLT,
#endif
};

TEST(Signals, FatalSignalAnywhereLeavesNoTrace) {
    for (const stage& s : stages) {
        for (int signal_number : fatal_signals) {
            temp_folder folder;
            if (s.weapon_exists) folder.write("SWORD.CFG", sword_file);
            folder.write("ORCS.DAT", "orc\r\n");
            folder.write("LOG.TXT", "You swing at the orc\r\n");
            running_tool tool = start_tool(folder);
            send(tool, s.input);
            ASSERT_TRUE(wait_for_output_end(tool, s.wait_for)) << s.where;
            kill(tool.pid, signal_number);
            run_result result = finish(tool);
            EXPECT_EQ(result.signal, signal_number) << s.where << ": dies by the signal itself";
            EXPECT_EQ(folder.names(), s.files_after) << s.where << ", signal " << signal_number;
            if (folder.names() == s.files_after && !s.weapon_exists && s.files_after.size() == 3) {
                EXPECT_EQ(folder.read("SWORD.CFG"), "a\r\nb\r\nc\r\nd\r\ne\r\n") << s.where;
            }
        }
    }
}

TEST(Signals, RealTimeSignalLeavesNoTrace) {
    temp_folder folder;
    folder.write("ORCS.DAT", "orc\r\n");
    running_tool tool = start_tool(folder);
    send(tool, "sword\na\n");
    ASSERT_TRUE(wait_for_output_end(tool, "('You smash')\n"));
    kill(tool.pid, SIGRTMIN + 3);
    run_result result = finish(tool);
    EXPECT_EQ(result.signal, SIGRTMIN + 3);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"ORCS.DAT"});
}

// Under nohup a hang-up is ignored before the tool starts, and so it stays.
TEST(Signals, SignalIgnoredAtStartStaysIgnored) {
    temp_folder folder;
    folder.write("SWORD.CFG", sword_file);
    folder.write("ORCS.DAT", "orc\r\n");
    folder.write("LOG.TXT", "");
    for (int signal_number : {SIGHUP, SIGUSR1, SIGQUIT}) {
        launch_options options;
        options.ignored_signal = signal_number;
        running_tool tool = start_tool(folder, output_to::capture, {}, options);
        ASSERT_TRUE(wait_for_output_end(tool, "\nConfig file: [.CFG] "));
        kill(tool.pid, signal_number);
        EXPECT_TRUE(still_running_after(tool, std::chrono::milliseconds(100))) << "signal " << signal_number;
        send(tool, "sword\norcs\nlog.txt\nk");
        run_result result = finish(tool);
        EXPECT_EQ(result.status, 0) << "signal " << signal_number;
    }
}

}  // namespace
}  // namespace braxmore::e2e
