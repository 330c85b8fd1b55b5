/*
 * Runs a program as a child process and gathers what it did. start_tool forks, sets up the child's
 * standard streams and limits, execs, and returns a running_tool holding the pid and the parent's
 * pipe ends. The other functions work on that struct: they feed input, read output or poll for the
 * end, and finish closes the input, reaps the child and deletes its output folder. A started tool
 * therefore needs one call of finish, which run_tool makes itself. The reaped flag keeps a pid
 * from being waited for twice.
 */
#include "e2e/harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace braxmore::e2e {
namespace {

// mkdtemp overwrites the six X's in place, so the pattern has to be a writable string. An empty
// TMPDIR counts as unset and gives /tmp.
std::string make_temporary_folder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] ? base : "/tmp") + "/braxmore-e2e-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

// A file that cannot be opened gives an empty string, not an error.
std::string read_source_file(const std::string& relative) {
    std::ifstream in(std::string(BRAXMORE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

temp_folder::temp_folder() : path(make_temporary_folder()) {}

temp_folder::~temp_folder() {
    std::error_code ignored;
    // Tests may take permissions away, so they are given back before the removal: the folder
    // first, or it could not be listed. Each entry gets them before the iterator steps on, which
    // is when it enters a subfolder.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, ignored);
    }
    std::filesystem::remove_all(path, ignored);
}

void temp_folder::write(const std::string& name, const std::string& bytes) const {
    std::ofstream file(path + "/" + name, std::ios::binary);
    file << bytes;
}

std::string temp_folder::read(const std::string& name) const {
    std::ifstream file(path + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::vector<std::string> temp_folder::names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        found.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so sorting makes the result comparable.
    std::sort(found.begin(), found.end());
    return found;
}

running_tool start_tool(const temp_folder& folder, output_to output, const std::vector<std::string>& arguments,
                        const launch_options& options) {
    // Applies to the whole test process: send to a tool that has exited then gets a failed write
    // instead of killing the tests.
    signal(SIGPIPE, SIG_IGN);
    running_tool tool;
    // The captured streams live outside `folder`, so names() does not list them.
    tool.output_folder = make_temporary_folder();
    tool.output_path = tool.output_folder + "/stdout";
    int input_pipe[2];
    int output_pipe[2] = {-1, -1};
    if (pipe(input_pipe) != 0) throw std::runtime_error("pipe failed");
    bool to_pipe = output == output_to::pipe || output == output_to::broken_pipe;
    if (to_pipe && pipe(output_pipe) != 0) throw std::runtime_error("pipe failed");
    if (output == output_to::broken_pipe) {
        // Closed before the fork, so neither process holds a reader and the tool's first write
        // already meets a broken pipe.
        close(output_pipe[0]);
        output_pipe[0] = -1;
    }
    tool.pid = fork();
    if (tool.pid == 0) {
        dup2(input_pipe[0], STDIN_FILENO);
        close(input_pipe[0]);
        // A child that kept the write end would never see the end of its own input.
        close(input_pipe[1]);
        // The file takes the pipe's place. It is opened before chdir, so a relative path starts
        // from the test's directory, and the offset survives execv.
        if (!options.input_file.empty()) {
            int file = open(options.input_file.c_str(), O_RDONLY);
            if (file < 0 || lseek(file, options.input_offset, SEEK_SET) < 0) _exit(126);
            dup2(file, STDIN_FILENO);
            close(file);
        }
        if (options.closed_input) close(STDIN_FILENO);
        if (options.nonblocking_input) fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        if (options.ignored_signal != 0) signal(options.ignored_signal, SIG_IGN);
        struct rlimit no_core {};  // a signal that dumps core must not leave a file in the folder
        setrlimit(RLIMIT_CORE, &no_core);
        // 0 is a real limit; only negative values mean none. It also covers the files that receive
        // stdout and stderr.
        if (options.file_size_limit >= 0) {
            struct rlimit limit {};
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.file_size_limit);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.address_space_limit >= 0) {
            struct rlimit limit {};
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.address_space_limit);
            setrlimit(RLIMIT_AS, &limit);
        }
        if (output == output_to::closed) {
            close(STDOUT_FILENO);
        } else if (to_pipe) {
            dup2(output_pipe[1], STDOUT_FILENO);
            // If the child kept this read end, the pipe would not break when the test closes its
            // own.
            if (output_pipe[0] >= 0) close(output_pipe[0]);
            close(output_pipe[1]);
        } else {
            const char* target = output == output_to::dev_full ? "/dev/full" : tool.output_path.c_str();
            int out = open(target, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            close(out);
        }
        // open returns the lowest free descriptor, which may be 0 or 1 if that stream was closed
        // above; closing it after dup2 leaves the stream closed again.
        int errors = open((tool.output_folder + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(errors, STDERR_FILENO);
        close(errors);
        if (chdir(folder.path.c_str()) != 0) _exit(127);
        // BRAXMORE_E2E_BINARY and BRAXMORE_E2E_RUNNER run the same tests on another build, such
        // as the Windows one under wine.
        std::vector<char*> argv;
        const char* binary_override = std::getenv("BRAXMORE_E2E_BINARY");
        const char* runner = std::getenv("BRAXMORE_E2E_RUNNER");
        std::string binary = binary_override != nullptr ? binary_override : BRAXMORE_BINARY;
        // With a runner, argv is runner, binary, arguments; without one, binary, arguments. execv
        // does not search PATH, so the runner must be given as a path.
        std::string program = runner != nullptr ? runner : binary;
        argv.push_back(program.data());
        if (runner != nullptr) argv.push_back(binary.data());
        // argv needs writable strings. The copies must not be resized once their pointers are
        // taken.
        std::vector<std::string> copies = arguments;
        for (std::string& argument : copies) argv.push_back(argument.data());
        argv.push_back(nullptr);
        // An ignored signal stays ignored across execv, so the default is restored for the tool.
        signal(SIGPIPE, SIG_DFL);
        execv(program.c_str(), argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and unflushed buffers
        // inherited from the test process.
        _exit(127);
    }
    // The parent drops the child's ends: a kept read end would let send block after the tool has
    // gone, and a kept write end would hide the end of the output.
    close(input_pipe[0]);
    tool.input = input_pipe[1];
    if (to_pipe) {
        close(output_pipe[1]);
        tool.output_pipe = output_pipe[0];
    }
    return tool;
}

// Takes no more than was asked, leaving the rest in the pipe: for 5000 bytes it reads at most
// 4096, then what is still wanted. Polling in steps of 100 ms lets the deadline be checked while
// the tool is silent.
std::string read_output_pipe(running_tool& tool, std::size_t bytes) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (tool.output_pipe >= 0 && got.size() < bytes && std::chrono::steady_clock::now() < deadline) {
        struct pollfd ready {
            tool.output_pipe, POLLIN, 0
        };
        if (poll(&ready, 1, 100) <= 0) continue;
        char block[4096];
        std::size_t wanted = std::min(sizeof block, bytes - got.size());
        ssize_t read_now = read(tool.output_pipe, block, wanted);
        if (read_now <= 0) break;
        got.append(block, static_cast<std::size_t>(read_now));
    }
    return got;
}

void close_output_pipe(running_tool& tool) {
    if (tool.output_pipe >= 0) close(tool.output_pipe);
    // After this, finish looks for the output file instead, which a piped run never created, so
    // its result has empty output.
    tool.output_pipe = -1;
}

bool ends_within(running_tool& tool, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!tool.reaped) {
        // WNOHANG makes this a poll, and the status is kept for finish. The check comes before the
        // deadline test, so a timeout of 0 still looks once.
        if (waitpid(tool.pid, &tool.wait_status, WNOHANG) == tool.pid) {
            tool.reaped = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A pipe may accept only part of the bytes, so the loop goes on from `done`. It blocks while the
// pipe is full and the tool lives.
void send(running_tool& tool, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(tool.input, bytes.data() + done, bytes.size() - done);
        if (written <= 0) return;  // the tool has gone: what it read is what it got
        done += static_cast<std::size_t>(written);
    }
}

void close_input(running_tool& tool) {
    if (tool.input >= 0) close(tool.input);
    tool.input = -1;
}

std::string output_of(const running_tool& tool) {
    std::ifstream file(tool.output_path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool wait_for_output_end(const running_tool& tool, const std::string& tail, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string output = output_of(tool);
        // The size check keeps the subtraction from wrapping when the output is still shorter than
        // the tail.
        if (output.size() >= tail.size() && output.compare(output.size() - tail.size(), tail.size(), tail) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool still_running_after(running_tool& tool, std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
    return !ends_within(tool, std::chrono::milliseconds(0));
}

run_result finish(running_tool& tool) {
    close_input(tool);
    run_result result;
    // Noted now because close_output_pipe resets the descriptor that tells the two cases apart.
    bool from_pipe = tool.output_pipe >= 0;
    if (from_pipe) {  // read to its end first, so that the tool never blocks on a full pipe
        result.output = read_output_pipe(tool, std::string::npos);
        close_output_pipe(tool);
    }
    // No time limit here: a tool that does not end on closed input holds the test.
    if (!tool.reaped) waitpid(tool.pid, &tool.wait_status, 0);
    tool.reaped = true;
    int status = tool.wait_status;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    if (!from_pipe) result.output = output_of(tool);
    std::ifstream errors(tool.output_folder + "/stderr", std::ios::binary);
    std::ostringstream error_bytes;
    error_bytes << errors.rdbuf();
    result.error_output = error_bytes.str();
    std::error_code ignored;
    std::filesystem::remove_all(tool.output_folder, ignored);
    return result;
}

run_result run_tool(const temp_folder& folder, const std::string& input, output_to output,
                    const std::vector<std::string>& arguments, const launch_options& options) {
    // Under wine a program now and then fails to start at all: status 1, and not a byte said or
    // only wine's own complaint about its server. The tool itself never exits with 1 (0, 2 or
    // 99), so such a run is a launch that failed, and it is made again, twice at most.
    const bool emulated = std::getenv("BRAXMORE_E2E_RUNNER") != nullptr;
    for (int attempt = 0;; ++attempt) {
        running_tool tool = start_tool(folder, output, arguments, options);
        send(tool, input);
        run_result result = finish(tool);
        const bool not_started =
            emulated && result.status == 1 && result.output.empty() &&
            (result.error_output.empty() || result.error_output.rfind("wine client error", 0) == 0);
        // Attempts 0, 1 and 2 make three runs; the third is returned whatever it gave.
        if (!not_started || attempt == 2) return result;
    }
}

// Matches anywhere in the path, folder names included; without a runner it is false.
bool under_runner(const char* name) {
    const char* runner = std::getenv("BRAXMORE_E2E_RUNNER");
    return runner != nullptr && std::string(runner).find(name) != std::string::npos;
}

}  // namespace braxmore::e2e
