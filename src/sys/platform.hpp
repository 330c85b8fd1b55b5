// The platform layer: files, standard streams and the terminal.
// Everything that differs between operating systems sits behind this header;
// each platform is one source file (platform_posix.cpp, ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace braxmore::platform {

/// An open file or standard stream; `id` is the platform's descriptor.
struct file_handle {
    std::intptr_t id = -1;
};

/// Outcome of opening a file for reading.
enum class open_status { found, absent, failed };

/// Result of one block read: bytes > 0, 0 at end of file, -1 on a read error.
using read_result = std::ptrdiff_t;

/// Prepares the process: occupies closed standard descriptors, installs the signal handlers
/// (every fatal signal restores the terminal and removes the temporary file, then ends the process).
void startup();

/// Opens `name` for reading as bytes; a name absent as typed is looked up ignoring ASCII letter case.
/// `opened_name`, when given, receives the name of the file opened, as long as `name`: its folder
/// as given, its last part as found on disk.
open_status open_for_reading(const char* name, file_handle& file, char* opened_name = nullptr);

/// Whether `byte` separates the folders of a path: '/', and on Windows '\\' too.
bool is_folder_separator(char byte);

/// The system's words for why the last open_for_reading, read_bytes or read_at that failed, on
/// any thread, failed ("No such file or directory", "Is a directory").
const char* failure_reason();

/// Makes failure_reason tell that the system could not give the memory or threads asked for.
void note_out_of_resources();

/// Reads up to `capacity` bytes; retries interrupted reads.
read_result read_bytes(file_handle file, char* destination, std::size_t capacity);

/// Reads up to `capacity` bytes at `offset` of a regular file without moving its position; safe
/// to call from several threads at once.
read_result read_at(file_handle file, std::uint64_t offset, char* destination, std::size_t capacity);

/// Keeps every signal blocked on this thread while it lives, so that nothing interrupts a step
/// that must be whole; threads started meanwhile begin with every signal blocked, so signals are
/// handled on the thread that started them.
struct signals_held {
    signals_held();
    ~signals_held();
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;
    alignas(8) unsigned char saved[256];  // the thread's own mask, put back at the end
};

/// Asks the system to back the `size` bytes at `data` with large pages where it can: a large
/// table written once through otherwise costs a fault each small page. Nothing where it cannot.
void advise_large_pages(void* data, std::size_t size);

/// The processor cores this process may run on (its affinity), at least 1.
int available_cores();

/// Where the next read of an open file starts, in bytes from its beginning; 0 where it has no
/// position (a pipe).
std::uint64_t file_position(file_handle file);

/// The size of an open file in bytes, or 0 when it has none (a pipe, say).
std::uint64_t file_size(file_handle file);

/// Whether an open file is a regular file (not a pipe, a FIFO, a device or a terminal).
bool is_regular_file(file_handle file);

/// Opens a stream (a FIFO) by name again without waiting for a writer: reads then wait for one
/// to come and write. Elsewhere the same as open_for_reading.
open_status reopen_stream(const char* name, file_handle& file);

/// Whether a read of a stream (a pipe, a FIFO) would return at once: bytes wait, or its writer
/// has gone. Always true of other files.
bool read_would_not_wait(file_handle file);

/// Milliseconds from some fixed moment, never going back.
std::uint64_t monotonic_milliseconds();

/// Closes a file opened by this layer.
void close_file(file_handle file);

/// The handle of standard input.
file_handle standard_input();

/// Whether standard input was open when the process started; when it was not, failure_reason
/// says so from now on, as for a read of a closed descriptor.
bool standard_input_readable();

/// Creates, exclusively, a temporary file beside `target`; it is removed on a fatal signal.
bool create_temporary(const char* target, file_handle& file);

/// Writes all bytes to a file; false on any failure.
bool write_bytes(file_handle file, const char* data, std::size_t size);

/// Closes the temporary file and renames it onto `target`; false (and the temporary removed) on failure.
bool commit_temporary(file_handle file, const char* target);

/// Closes and removes the temporary file.
void discard_temporary(file_handle file);

/// Writes all bytes to standard output; false on any failure.
bool write_standard_output(const char* data, std::size_t size);

/// Whether standard output was usable when the process started.
bool standard_output_open();

/// Whether standard output is a terminal that understands cursor control.
bool output_is_smart_terminal();

/// Whether standard error is a terminal that understands cursor control.
bool error_is_smart_terminal();

/// Whether the file is a terminal (a console on Windows).
bool is_terminal(file_handle file);

/// Switches the input terminal to single-key mode without echo (signals stay on).
void enter_key_mode();

/// Restores the terminal modes saved by enter_key_mode; safe to call again.
void leave_key_mode();

/// Text for standard output (or standard error) if a fatal signal ends the process (at most 63
/// bytes; empty: none).
void set_fatal_signal_text(std::string_view text, bool to_error_output);

/// Writes one line to standard error (used only when standard output has failed).
void write_standard_error(const char* text);

/// What tells one file from another, whatever name it is opened by.
struct file_identity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool known = false;  // false: the file could not be looked at
    bool operator==(const file_identity&) const = default;
};

/// The identity of an open file.
file_identity identity_of(file_handle file);

/// The identity of the file a name stands for now; unknown when there is none.
file_identity identity_of_name(const char* name);

/// A watch on the folder of a followed file, so that a wait ends when something in it changes.
struct folder_watch {
    std::intptr_t id = -1;  // -1: none, and waits are timed looks
};

/// Watches the folder that holds `name` (the current folder when it has none).
folder_watch watch_folder_of(const char* name);

/// Ends a watch.
void end_watch(folder_watch& watch);

/// How a wait of the following ended: a look is due, a key is ready, a stop signal came, or the
/// reader of standard output has gone.
enum class wait_end { looked, key, stop, output_gone };

/// Waits until something in the watched folder changed, a key is ready when `keys` (the terminal
/// in key mode), a stop signal came, or `timeout_ms` passed; without a watch, looks again after
/// at most 250 ms. No time is spent while nothing happens.
wait_end wait_for_change(folder_watch watch, bool keys, int timeout_ms);

/// Reads one key that wait_for_change said was ready; 0 when none could be read.
char read_key();

/// From now on Ctrl-C, SIGTERM and SIGHUP (on Windows Ctrl-C, Ctrl-Break and closing the console)
/// do not end the process but end the next (or current) wait_for_change with wait_end::stop.
void catch_stop_signals();

}  // namespace braxmore::platform
