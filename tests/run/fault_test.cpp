// Fault injection: the Nth read, write, close or rename fails, for N from 1 until the run no
// longer reaches it. Every run must either complete as without the fault, or end with its
// message and 99; never may a partial weapon or monster file stay under its name.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "run/capture_step.hpp"
#include "run/cmdline.hpp"
#include "run/command_run.hpp"
#include "run/dialogue.hpp"
#include "sys/faults.hpp"
#include "sys/output.hpp"
#include "sys/platform.hpp"

namespace braxmore {
namespace {

namespace fs = std::filesystem;

// The status starts at -1, which is neither the 0 of a completed run nor the 99 of an aborted one.
struct outcome {
    int status = -1;
    std::string output;
    std::map<std::string, std::string> files;  // what the folder holds afterwards
    std::string error_output;                  // runs without dialogue only
};

// Reads in binary, so CR LF pairs are compared as they are on disk. A file that cannot be opened
// gives an empty string.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A whole run in this process: `answers` on standard input, `folder` as working directory.
outcome run_in(const fs::path& folder, const std::string& answers) {
    // The files for standard input and output lie outside the run's folder, or they would turn up
    // in the listing of what the run left there. The process id keeps test processes running side
    // by side apart.
    fs::path scratch = fs::temp_directory_path() / ("braxmore-fault-io-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    // The stream is a temporary and closes at the end of the statement, so the answers are on disk
    // before they are opened for reading.
    std::ofstream(scratch / "in", std::ios::binary) << answers;
    // Copies of the real descriptors, needed to undo the dup2 calls below. The run is in this
    // process, so without them the test's own output would stay diverted.
    int saved_in = dup(STDIN_FILENO), saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
    int in = open((scratch / "in").c_str(), O_RDONLY);
    int out = open((scratch / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open("/dev/null", O_WRONLY);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    fs::path here = fs::current_path();
    // The answers name files without a folder, so they are looked up in the working directory.
    fs::current_path(folder);

    auto state = std::make_unique<run_state>();
    output::redirect(nullptr, nullptr);  // a fresh error state for this run
    outcome result;
    // finish_run is called while the descriptors are still diverted, so whatever it writes is
    // captured as part of the run.
    result.status = finish_run(run_dialogue(*state));

    fs::current_path(here);
    dup2(saved_in, STDIN_FILENO);
    dup2(saved_out, STDOUT_FILENO);
    dup2(saved_err, STDERR_FILENO);
    // The six descriptors have to be closed each time: the loops call this once for every failing
    // operation and would otherwise run out of them.
    for (int fd : {saved_in, saved_out, saved_err, in, out, err}) close(fd);
    result.output = slurp(scratch / "out");
    fs::remove_all(scratch);
    for (const auto& entry : fs::directory_iterator(folder)) {
        result.files[entry.path().filename().string()] = slurp(entry.path());
    }
    return result;
}

// One dialogue from start to end. The folder is laid out anew from files before each run, and
// answers holds all that is typed, one answer to a line.
struct scenario {
    const char* name;
    std::map<std::string, std::string> files;  // written before the run
    std::string answers;
};

const std::string sword = "You swing\r\nYou smash\r\nYou critically smash\r\nYou surprise smash\r\nYou lunge at\r\n";
const std::string capture =
    "You swing at the orc\r\nYou smash the orc for 12 damage!\r\nYou surprise smash the rat for 7 damage!\r\n";

// With both setup files present the run reads them. In the second scenario they are lacking, so
// the five weapon lines and the monster names are typed, an empty line ending the names, and the
// files are created; this brings the writing of new files within reach of the faults.
const scenario scenarios[] = {
    {"both setup files read",
     {{"SWORD.CFG", sword}, {"ORCS.DAT", "orc\r\nrat\r\n"}, {"LOG.TXT", capture}},
     "sword\norcs\nlog.txt\nk"},
    {"both setup files created",
     {{"LOG.TXT", capture}},
     "sword\nYou swing\nYou smash\nYou critically smash\nYou surprise smash\nYou lunge "
     "at\norcs\norc\nrat\n\nlog.txt\nk"},
};

bool ends_with(const std::string& text, const std::string& tail) {
    // The length is compared first because the sizes are unsigned: a text shorter than the tail
    // would make the difference wrap round to a huge position.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

const char* point_name(faults::fault_point point) {
    // Without a default, a compiler that warns about switches can point out a new fault point that
    // has no name here. The final return covers a value outside the list.
    switch (point) {
        case faults::fault_point::read: return "read";
        case faults::fault_point::write: return "write";
        case faults::fault_point::close: return "close";
        case faults::fault_point::rename: return "rename";
        case faults::fault_point::allocate: return "allocate";
    }
    return "?";
}

class FaultInjection : public testing::TestWithParam<scenario> {};

TEST_P(FaultInjection, EveryFailureCompletesOrAbortsCleanly) {
    const scenario& s = GetParam();
    fs::path folder = fs::temp_directory_path() / ("braxmore-fault-" + std::to_string(getpid()));
    // Removes everything first, since files created by one run would change the next: the dialogue
    // would read them instead of asking.
    auto fresh_folder = [&] {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [name, bytes] : s.files) std::ofstream(folder / name, std::ios::binary) << bytes;
    };
    fresh_folder();
    // The run without a fault is the measure for the others: its files, its output and its status.
    const outcome clean = run_in(folder, s.answers);
    ASSERT_EQ(clean.status, 0) << clean.output;
    // Only the part from these words on must be the same in a faulty run that completes, because a
    // failure handled on the way may add messages to the dialogue before it. Should the words be
    // lacking, substr throws and the test fails here.
    const std::string report = clean.output.substr(clean.output.find("Processing complete"));

    for (auto point : {faults::fault_point::read, faults::fault_point::write, faults::fault_point::close,
                       faults::fault_point::rename}) {
        for (int nth = 1; nth < 1000; ++nth) {
            fresh_folder();
            faults::fail_operation(point, nth);
            outcome faulty = run_in(folder, s.answers);
            // Has to be asked before the next line disarms the fault. A fault still pending means
            // the run had fewer than nth operations of this kind.
            bool reached = !faults::failure_pending(point);
            faults::fail_operation(point, 0);
            std::string where = std::string(s.name) + ": " + point_name(point) + " #" + std::to_string(nth);

            // Every file left behind must exist in the clean run too and hold the same bytes. A
            // leftover under a temporary name fails the first check, a file cut short the second.
            for (const auto& [name, bytes] : faulty.files) {
                auto expected = clean.files.find(name);
                ASSERT_NE(expected, clean.files.end()) << where << " left " << name;
                EXPECT_EQ(bytes, expected->second) << where << ": " << name << " is partial or wrong";
            }
            if (faulty.status == 0) {
                EXPECT_TRUE(ends_with(faulty.output, report)) << where << ": completed with another report";
                for (const auto& [name, bytes] : clean.files) {
                    // A completed run may lack a file, but only if it told the user so. Such a run
                    // still has to print the full report, as checked above.
                    if (faulty.files.count(name) == 0) {
                        EXPECT_NE(faulty.output.find("Unable to write"), std::string::npos)
                            << where << ": " << name << " missing without a word";
                    }
                }
            } else {
                EXPECT_EQ(faulty.status, 99) << where;
                // The program's closing line occurs with three dots and with four, and either is
                // accepted.
                bool said = ends_with(faulty.output, "Aborting...\n") || ends_with(faulty.output, "Aborting....\n");
                // A failed write to standard output cannot show its message there: stderr has it.
                bool output_failed = point == faults::fault_point::write && faulty.output != clean.output;
                EXPECT_TRUE(said || output_failed) << where << ": aborted without its message\n" << faulty.output;
            }
            // Stands after the checks, so the last round, in which nothing failed, is compared
            // with the clean run as well.
            if (!reached) break;  // the run is over before the Nth operation: every place was tried
            ASSERT_LT(nth, 999) << where << ": the loop never ended";
        }
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Runs, FaultInjection, testing::ValuesIn(scenarios));

// A run without dialogue in this process, as main runs it: `arguments` after the program name.
outcome run_command_in(const fs::path& folder, std::vector<std::string> arguments) {
    fs::path scratch = fs::temp_directory_path() / ("braxmore-fault-cli-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
    int out = open((scratch / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((scratch / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    fs::path here = fs::current_path();
    fs::current_path(folder);
    arguments.insert(arguments.begin(), "braxmore");
    std::vector<char*> argv;
    // The program name is inserted before any pointer is taken, since inserting moves the strings.
    // Arguments must not change from here until the run has ended.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    auto state = std::make_unique<run_state>();
    output::redirect(nullptr, nullptr);
    outcome result;
    const command_line line = parse_command_line(static_cast<int>(arguments.size()), argv.data());
    // The parsed line goes to run_report whatever command it holds, so callers must pass arguments
    // that ask for a report.
    result.status = finish_run(run_report(*state, line));
    fs::current_path(here);
    dup2(saved_out, STDOUT_FILENO);
    dup2(saved_err, STDERR_FILENO);
    for (int fd : {saved_out, saved_err, out, err}) close(fd);
    result.output = slurp(scratch / "out");
    result.error_output = slurp(scratch / "err");
    fs::remove_all(scratch);
    return result;
}

// A pattern file's run: every failed read, write or close either leaves the report as it is,
// or ends the run with 99 and nothing but what was written before a failed write.
TEST(FaultInjection, PatternFileRunCompletesOrAbortsCleanly) {
    fs::path folder = fs::temp_directory_path() / ("braxmore-fault-patterns-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The CRITICAL line belongs to the hit before it and turns the orc's 5 into a crit. The log
    // also hits a bat, which the file does not list.
    std::ofstream(folder / "axe.pat", std::ios::binary)
        << "hit: You slash {monster} for {damage}.\r\nthen crit: CRITICAL\r\nmonster: orc\r\nmonster: rat\r\n";
    std::ofstream(folder / "log.txt", std::ios::binary)
        << "You slash the orc for 5.\r\nCRITICAL\r\nYou slash the rat for 7.\r\nYou slash a bat for 1.\r\n";
    const std::vector<std::string> arguments = {"--format=csv", "axe.pat", "log.txt"};
    const outcome clean = run_command_in(folder, arguments);
    ASSERT_EQ(clean.status, 0);
    // Makes sure the reference itself is right: the row reads 1,0,1,0 only if the then rule took
    // the orc's hit away and counted it as a crit.
    ASSERT_NE(clean.output.find("\norc,1,0,1,0,"), std::string::npos) << clean.output;
    // Rename is left out, and the folder is laid out once for all rounds, because this run only
    // reads its two files and prints.
    for (auto point : {faults::fault_point::read, faults::fault_point::write, faults::fault_point::close}) {
        for (int nth = 1; nth < 1000; ++nth) {
            faults::fail_operation(point, nth);
            const outcome faulty = run_command_in(folder, arguments);
            const bool reached = !faults::failure_pending(point);
            faults::fail_operation(point, 0);
            const std::string where = std::string(point_name(point)) + " #" + std::to_string(nth);
            if (faulty.status == 0) {
                EXPECT_EQ(faulty.output, clean.output) << where << ": completed with another report";
            } else {
                EXPECT_EQ(faulty.status, 99) << where;
                // Compares the faulty output with a beginning of the clean one of the same length.
                // An empty output passes; one wrong or added byte does not.
                EXPECT_EQ(clean.output.compare(0, faulty.output.size(), faulty.output), 0)
                    << where << ": wrote what the report does not hold";
                // A read or close that ends the run must do so before the first byte of the
                // report, so that no half report is taken for a whole one. Only a failed write may
                // leave a part behind.
                if (point != faults::fault_point::write) {
                    EXPECT_EQ(faulty.output, "") << where;
                }
                if (point == faults::fault_point::read) {  // said as what it is, not as another fault
                    EXPECT_EQ(faulty.error_output.rfind("braxmore: cannot read ", 0), 0)
                        << where << faulty.error_output;
                }
            }
            if (!reached) break;
            ASSERT_LT(nth, 999) << where << ": the loop never ended";
        }
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace braxmore
