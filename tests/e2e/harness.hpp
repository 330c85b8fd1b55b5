// Drives the real braxmore binary: a fresh folder as working directory, answers on
// standard input, standard output captured byte for byte, the exit status and the files left.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace braxmore::e2e {

/// A fresh temporary folder, removed with everything in it at the end of the test.
struct temp_folder {
    std::string path;
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    /// Writes a file in the folder with exactly these bytes.
    void write(const std::string& name, const std::string& bytes) const;
    /// The bytes of a file in the folder.
    std::string read(const std::string& name) const;
    /// The names in the folder, sorted.
    std::vector<std::string> names() const;
};

/// Whether the tool runs under a runner whose path holds `name` ("wine", "qemu").
bool under_runner(const char* name);

/// The bytes of a file of the source tree, by its path from the top.
std::string read_source_file(const std::string& relative);

/// Where the tool's standard output goes: a file read back, /dev/full, nowhere (closed), a pipe
/// that the test reads and may close, or a pipe whose reader has gone before the tool starts.
enum class output_to { capture, dev_full, closed, pipe, broken_pipe };

/// How the tool's process is set up besides its streams.
struct launch_options {
    long file_size_limit = -1;       // bytes, as `ulimit -f` limits them; -1: none
    bool nonblocking_input = false;  // standard input with O_NONBLOCK, as an earlier program may leave it
    int ignored_signal = 0;          // a signal the tool starts with ignored, as under nohup; 0: none
    std::string input_file;          // standard input from this file instead of a pipe, from byte
    long input_offset = 0;           // input_offset on, as after `read line` in a shell
    bool closed_input = false;       // standard input closed, as after `<&-` in a shell
    long address_space_limit = -1;   // bytes of address space, as `ulimit -v` limits them; -1: none
};

/// How a finished run ended.
struct run_result {
    std::string output;
    std::string error_output;
    int status = -1;  // exit status, or -1 when killed by a signal
    int signal = 0;   // the signal that ended it, or 0
};

/// A running tool whose standard input stays open until closed.
struct running_tool {
    pid_t pid = -1;
    int input = -1;
    std::string output_path;
    std::string output_folder;
    int output_pipe = -1;  // the read end, with output_to::pipe
    int wait_status = 0;
    bool reaped = false;
};

/// Starts the tool in `folder`.
running_tool start_tool(const temp_folder& folder, output_to output = output_to::capture,
                        const std::vector<std::string>& arguments = {}, const launch_options& options = {});

/// Reads from the output pipe until `bytes` bytes came (or it ended, or 10 s passed).
std::string read_output_pipe(running_tool& tool, std::size_t bytes);

/// Closes the test's end of the output pipe, as a reader that has gone (`| head`).
void close_output_pipe(running_tool& tool);

/// Whether the tool ended by itself within `timeout`, its standard input still open.
bool ends_within(running_tool& tool, std::chrono::milliseconds timeout);

/// Writes bytes to the tool's standard input.
void send(running_tool& tool, const std::string& bytes);

/// Closes the tool's standard input.
void close_input(running_tool& tool);

/// The output so far.
std::string output_of(const running_tool& tool);

/// Waits until the output ends with `tail`; false on timeout.
bool wait_for_output_end(const running_tool& tool, const std::string& tail,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

/// Whether the tool is still running after `delay`.
bool still_running_after(running_tool& tool, std::chrono::milliseconds delay);

/// Closes its input, waits for it to end and collects the result.
run_result finish(running_tool& tool);

/// Runs the tool to its end with `input` on standard input.
run_result run_tool(const temp_folder& folder, const std::string& input, output_to output = output_to::capture,
                    const std::vector<std::string>& arguments = {}, const launch_options& options = {});

// The dialogue's fixed texts, as a user sees them with output redirected.
inline const std::string weapon_prompt =
    "Please enter the name of your weapon config file\nIf it does not exist, it will be created for you\n"
    "\nConfig file: [.CFG] ";
inline const std::string monster_prompt =
    "Please enter the name of the file with the monster names in it\n"
    "If it does not exist, you will be asked to enter the names and\nit will be created for you\n\n"
    "\nMonster name file: [.DAT] ";
inline const std::string capture_prompt =
    "\n\nPlease enter the name of the capture file to be analyzed\n\n\nCapture file: ";
inline const std::string processing = "Processing complete... strike any key\n";

}  // namespace braxmore::e2e
