// Windows implementation of the platform layer.
//
// Files and standard streams are read and written as bytes with the Win32 API, so the
// text-file rule is the tool's own on every platform. Windows file names ignore letter case
// already, which is what the lookup ignoring case does on POSIX.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <conio.h>

#include <cstdio>
#include <cstring>

#include "sys/faults.hpp"
#include "sys/platform.hpp"

namespace braxmore::platform {
namespace {

using faults::fault_point;
using faults::planned_failure;

HANDLE as_handle(file_handle file) { return reinterpret_cast<HANDLE>(file.id); }

file_handle from_handle(HANDLE handle) { return file_handle{reinterpret_cast<std::intptr_t>(handle)}; }

// State the console control handler reads (it runs on a thread of its own).
DWORD saved_input_mode = 0;
volatile LONG key_mode_active = 0;
char temporary_path[MAX_PATH + 32];
volatile LONG temporary_active = 0;
char farewell_text[64];
volatile LONG farewell_size = 0;
volatile LONG farewell_to_error = 0;
bool output_was_open = true;
bool input_was_open = true;
bool output_understands_escapes = false;
bool error_understands_escapes = false;

void restore_console_now() {
    if (InterlockedExchange(&key_mode_active, 0) != 0) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), saved_input_mode);
}

// The temporary file is opened with FILE_SHARE_DELETE, so it can be deleted while the main
// thread still has it open (and may be writing): the system removes it when that handle
// closes, at the latest when the process ends. The handle itself is never touched here.
void remove_temporary_now() {
    if (InterlockedCompareExchange(&temporary_active, 0, 0) != 0) DeleteFileA(temporary_path);
}

// Ctrl-C, Ctrl-Break, closing the console window, logoff, shutdown: leave the screen, the
// console and the disk as they were, then let the default handling end the process.
// Set while following: Ctrl-C and the like then ask the following to stop instead.
volatile LONG stop_mode = 0;
volatile LONG stop_signal_came = 0;

BOOL WINAPI on_console_event(DWORD) {
    if (InterlockedCompareExchange(&stop_mode, 0, 0) != 0) {
        InterlockedExchange(&stop_signal_came, 1);
        return TRUE;
    }
    LONG size = InterlockedCompareExchange(&farewell_size, 0, 0);
    if (size > 0) {
        DWORD done = 0;
        DWORD stream = InterlockedCompareExchange(&farewell_to_error, 0, 0) != 0 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
        WriteFile(GetStdHandle(stream), farewell_text, static_cast<DWORD>(size), &done, nullptr);
    }
    restore_console_now();
    remove_temporary_now();
    return FALSE;
}

// The system's error code of the last failed open or read, of any thread: the workers of a scan
// read for the thread that reports. A directory opened as a file has a code of its own here.
constexpr DWORD failure_is_directory = 0xFFFFFFFFU;
volatile LONG last_failure = 0;

// Keeps `code` as the reason of a failure; returns the failed read's result.
read_result failed_with(DWORD code) {
    InterlockedExchange(&last_failure, static_cast<LONG>(code));
    return -1;
}

// The texts of the common failures are the POSIX ones, so that a message reads the same on
// every system; any other is the system's own message.
const char* reason_for(DWORD code) {
    switch (code) {
        case failure_is_directory: return "Is a directory";
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return "No such file or directory";
        case ERROR_ACCESS_DENIED: return "Permission denied";
        case ERROR_SHARING_VIOLATION: return "Device or resource busy";
        case ERROR_INVALID_HANDLE: return "Bad file descriptor";
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return "Cannot allocate memory";
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_CRC: return "Input/output error";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return "No space left on device";
        case ERROR_BROKEN_PIPE:
        case ERROR_PIPE_NOT_CONNECTED:
        case ERROR_NO_DATA: return "Broken pipe";
        default: break;
    }
    static char message[256];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, message,
                                  sizeof message, nullptr);
    while (length > 0 && (message[length - 1] == '\r' || message[length - 1] == '\n' || message[length - 1] == '.')) {
        --length;
    }
    if (length == 0)
        std::snprintf(message, sizeof message, "error %lu", static_cast<unsigned long>(code));
    else
        message[length] = 0;
    return message;
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Whether a console stream takes escape codes, turning on its virtual-terminal processing.
bool turn_on_escapes(HANDLE stream) {
    DWORD mode = 0;
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE || !GetConsoleMode(stream, &mode)) return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(stream, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool write_all(HANDLE handle, const char* data, std::size_t size) {
    while (size > 0) {
        DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD done = 0;
        if (!WriteFile(handle, data, chunk, &done, nullptr)) {
            failed_with(GetLastError());
            return false;
        }
        if (done == 0) {
            failed_with(ERROR_WRITE_FAULT);
            return false;
        }
        data += done;
        size -= done;
    }
    return true;
}

// Writes `name` with its last part as the folder holds it into `opened`, when that part is as
// long as the one typed (a short 8.3 name is not, and then stays as typed).
void keep_name_on_disk(const char* name, char* opened) {
    const std::size_t length = std::strlen(name);
    std::memmove(opened, name, length + 1);
    std::size_t last = length;
    while (last > 0 && !is_folder_separator(name[last - 1]) && name[last - 1] != ':') --last;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(name, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FindClose(search);
    if (std::strlen(found.cFileName) == length - last) std::memcpy(opened + last, found.cFileName, length - last);
}

}  // namespace

bool is_folder_separator(char byte) { return byte == '/' || byte == '\\'; }

void startup() {
    // A closed standard input has no handle, or one of no known type that no read can use.
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    input_was_open = input != nullptr && input != INVALID_HANDLE_VALUE &&
                     (GetFileType(input) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    output_was_open = output != nullptr && output != INVALID_HANDLE_VALUE;
    // Clearing the screen writes the same escape codes as on POSIX; a console takes them once
    // its virtual-terminal processing is on.
    if (output_was_open) output_understands_escapes = turn_on_escapes(output);
    error_understands_escapes = turn_on_escapes(GetStdHandle(STD_ERROR_HANDLE));
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

open_status open_for_reading(const char* name, file_handle& file, char* opened_name) {
    DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        failed_with(error);
        return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? open_status::absent
                                                                                : open_status::failed;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {  // a directory is not a file
        failed_with(failure_is_directory);
        return open_status::failed;
    }
    // Shared for deleting too, so that a game client can rotate or remove a log while it is read.
    HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        failed_with(error);
        return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? open_status::absent
                                                                                : open_status::failed;
    }
    file = from_handle(handle);
    if (opened_name != nullptr) keep_name_on_disk(name, opened_name);
    return open_status::found;
}

void note_out_of_resources() { failed_with(ERROR_NOT_ENOUGH_MEMORY); }

const char* failure_reason() { return reason_for(static_cast<DWORD>(InterlockedCompareExchange(&last_failure, 0, 0))); }

read_result read_bytes(file_handle file, char* destination, std::size_t capacity) {
    if (planned_failure(fault_point::read)) return failed_with(ERROR_READ_FAULT);
    if (faults::positions_watched()) {
        LARGE_INTEGER at{};
        LARGE_INTEGER none{};
        if (SetFilePointerEx(as_handle(file), none, &at, FILE_CURRENT) &&
            faults::read_fails_at(static_cast<std::uint64_t>(at.QuadPart), capacity)) {
            return failed_with(ERROR_READ_FAULT);
        }
    }
    DWORD chunk = capacity > 0x40000000 ? 0x40000000 : static_cast<DWORD>(capacity);
    DWORD got = 0;
    if (ReadFile(as_handle(file), destination, chunk, &got, nullptr)) return static_cast<read_result>(got);
    DWORD error = GetLastError();
    // The writer of a pipe has gone, or a console read was cut by Ctrl-C: the end of the input.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_OPERATION_ABORTED) return 0;
    return failed_with(error);
}

read_result read_at(file_handle file, std::uint64_t offset, char* destination, std::size_t capacity) {
    if (planned_failure(fault_point::read)) return failed_with(ERROR_READ_FAULT);
    if (faults::positions_watched() && faults::read_fails_at(offset, capacity)) return failed_with(ERROR_READ_FAULT);
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
    place.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD chunk = capacity > 0x40000000 ? 0x40000000 : static_cast<DWORD>(capacity);
    DWORD got = 0;
    if (ReadFile(as_handle(file), destination, chunk, &got, &place)) return static_cast<read_result>(got);
    const DWORD error = GetLastError();
    return error == ERROR_HANDLE_EOF ? 0 : failed_with(error);
}

// Console events come on a thread of the system's own: there is nothing to block.
signals_held::signals_held() : saved{} {}

signals_held::~signals_held() = default;

int available_cores() {
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0) {
        int cores = 0;
        for (; process_mask != 0; process_mask &= process_mask - 1) ++cores;
        return cores;
    }
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return system.dwNumberOfProcessors > 0 ? static_cast<int>(system.dwNumberOfProcessors) : 1;
}

std::uint64_t file_position(file_handle file) {
    LARGE_INTEGER at{};
    LARGE_INTEGER none{};
    if (!SetFilePointerEx(as_handle(file), none, &at, FILE_CURRENT) || at.QuadPart < 0) return 0;
    return static_cast<std::uint64_t>(at.QuadPart);
}

std::uint64_t file_size(file_handle file) {
    LARGE_INTEGER size{};
    if (GetFileType(as_handle(file)) != FILE_TYPE_DISK || !GetFileSizeEx(as_handle(file), &size)) return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool is_regular_file(file_handle file) { return GetFileType(as_handle(file)) == FILE_TYPE_DISK; }

open_status reopen_stream(const char* name, file_handle& file) { return open_for_reading(name, file); }

bool read_would_not_wait(file_handle file) {
    if (GetFileType(as_handle(file)) != FILE_TYPE_PIPE) return true;
    DWORD waiting = 0;
    // A pipe whose writer has gone fails the peek: the read then ends at once too.
    return !PeekNamedPipe(as_handle(file), nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0;
}

std::uint64_t monotonic_milliseconds() { return GetTickCount64(); }

void close_file(file_handle file) {
    planned_failure(fault_point::close);  // a failed close of a file that was read changes nothing
    if (file.id != -1) CloseHandle(as_handle(file));
}

file_handle standard_input() { return from_handle(GetStdHandle(STD_INPUT_HANDLE)); }

bool standard_input_readable() {
    if (!input_was_open) failed_with(ERROR_INVALID_HANDLE);
    return input_was_open;
}

bool create_temporary(const char* target, file_handle& file) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int written = std::snprintf(temporary_path, sizeof temporary_path, "%s.%lu-%d.tmp", target,
                                    static_cast<unsigned long>(GetCurrentProcessId()), attempt);
        if (written < 0 || static_cast<std::size_t>(written) >= sizeof temporary_path) return false;
        // Armed before the file exists, so a Ctrl-C between its creation and the flag cannot leave
        // it behind; deleting a name that is not there yet is harmless.
        InterlockedExchange(&temporary_active, 1);
        HANDLE handle = CreateFileA(temporary_path, GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file = from_handle(handle);
            return true;
        }
        InterlockedExchange(&temporary_active, 0);
        if (GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

bool write_bytes(file_handle file, const char* data, std::size_t size) {
    if (planned_failure(fault_point::write)) {
        failed_with(ERROR_WRITE_FAULT);
        return false;
    }
    return write_all(as_handle(file), data, size);
}

bool commit_temporary(file_handle file, const char* target) {
    // The temporary stays registered until it is in place: a Ctrl-C during the flush, the
    // close or the rename still removes it.
    bool complete = FlushFileBuffers(as_handle(file)) != 0;
    complete = CloseHandle(as_handle(file)) != 0 && !planned_failure(fault_point::close) && complete;
    complete = complete && !planned_failure(fault_point::rename) &&
               MoveFileExA(temporary_path, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!complete) DeleteFileA(temporary_path);
    InterlockedExchange(&temporary_active, 0);
    return complete;
}

void discard_temporary(file_handle file) {
    CloseHandle(as_handle(file));
    DeleteFileA(temporary_path);
    InterlockedExchange(&temporary_active, 0);
}

bool write_standard_output(const char* data, std::size_t size) {
    if (planned_failure(fault_point::write)) return false;
    return write_all(GetStdHandle(STD_OUTPUT_HANDLE), data, size);
}

bool standard_output_open() { return output_was_open; }

bool output_is_smart_terminal() { return output_understands_escapes; }

bool error_is_smart_terminal() { return error_understands_escapes; }

bool is_terminal(file_handle file) { return is_console(as_handle(file)); }

void enter_key_mode() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (key_mode_active || !is_console(input)) return;
    if (!GetConsoleMode(input, &saved_input_mode)) return;
    // No line input and no echo: a key press comes at once; processed input keeps Ctrl-C working.
    DWORD key_mode =
        (saved_input_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT;
    InterlockedExchange(&key_mode_active, 1);
    if (!SetConsoleMode(input, key_mode)) InterlockedExchange(&key_mode_active, 0);
}

void leave_key_mode() { restore_console_now(); }

void set_fatal_signal_text(std::string_view text, bool to_error_output) {
    InterlockedExchange(&farewell_size, 0);  // never half a text for the handler
    InterlockedExchange(&farewell_to_error, to_error_output ? 1 : 0);
    std::size_t size = text.size() < sizeof farewell_text ? text.size() : 0;
    if (size > 0) std::memcpy(farewell_text, text.data(), size);
    InterlockedExchange(&farewell_size, static_cast<LONG>(size));
}

void write_standard_error(const char* text) { write_all(GetStdHandle(STD_ERROR_HANDLE), text, std::strlen(text)); }

file_identity identity_of(file_handle file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(as_handle(file), &information)) return {};
    return file_identity{information.dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow,
                         true};
}

file_identity identity_of_name(const char* name) {
    HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    const file_identity identity = identity_of(from_handle(handle));
    CloseHandle(handle);
    return identity;
}

// No change notification here: every wait is a look after at most 250 ms.
folder_watch watch_folder_of(const char*) { return {}; }

void end_watch(folder_watch& watch) { watch.id = -1; }

wait_end wait_for_change(folder_watch, bool keys, int timeout_ms) {
    if (timeout_ms > 250) timeout_ms = 250;
    // Keys are looked for every 50 ms, so that one is taken at once; without them one sleep.
    const int step = keys ? 50 : timeout_ms;
    for (int waited = 0;; waited += step) {
        if (InterlockedCompareExchange(&stop_signal_came, 0, 0) != 0) return wait_end::stop;
        if (keys && _kbhit() != 0) return wait_end::key;
        if (waited >= timeout_ms) return wait_end::looked;
        Sleep(static_cast<DWORD>(step));
    }
}

char read_key() { return static_cast<char>(_getch()); }

void catch_stop_signals() { InterlockedExchange(&stop_mode, 1); }

// Large pages need a privilege that a user's process lacks: the table keeps small ones.
void advise_large_pages(void*, std::size_t) {}

}  // namespace braxmore::platform
