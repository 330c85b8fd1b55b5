// POSIX implementation of the platform layer.
#include "sys/platform.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#ifdef __linux__
#include <sys/inotify.h>
#include <sys/mman.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "sys/faults.hpp"

namespace braxmore::platform {
namespace {

using faults::fault_point;
using faults::planned_failure;

// State the signal handlers read: plain storage, written before it is armed.
struct termios saved_modes;
volatile sig_atomic_t saved_modes_valid = 0;
volatile sig_atomic_t key_mode_active = 0;
char temporary_path[PATH_MAX];
volatile sig_atomic_t temporary_active = 0;
char farewell_text[64];
volatile sig_atomic_t farewell_size = 0;
volatile sig_atomic_t farewell_descriptor = STDOUT_FILENO;
bool output_was_open = true;
bool input_was_open = true;
// Stop signals while following: the flag, and a pipe whose write end the handler writes to so
// that a wait ends at once.
volatile sig_atomic_t stop_signal_came = 0;
int stop_pipe[2] = {-1, -1};

// Every signal whose default action ends the process and that can be caught. SIGPIPE and
// SIGXFSZ are ignored instead: their writes fail, and the failure is reported.
const int fatal_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The key modes: the saved ones without line input and echo; signals stay on (Ctrl-C).
struct termios key_modes_of(const struct termios& modes) {
    struct termios key_modes = modes;
    key_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    key_modes.c_cc[VMIN] = 1;
    key_modes.c_cc[VTIME] = 0;
    return key_modes;
}

// Called with signals blocked, or from a handler (which blocks them all).
void restore_terminal_now() {
    if (key_mode_active) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
        faults::mode_switch_probe();
        key_mode_active = 0;
    }
}

void remove_temporary_now() {
    if (temporary_active) {
        unlink(temporary_path);
        temporary_active = 0;
    }
}

// Leave the screen, the terminal and the disk as they were, then die by the same signal,
// which is delivered once this handler returns.
void on_fatal_signal(int signal_number) {
    if (farewell_size > 0) {
        ssize_t ignored = write(farewell_descriptor, farewell_text, static_cast<std::size_t>(farewell_size));
        static_cast<void>(ignored);
    }
    restore_terminal_now();
    remove_temporary_now();
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal_number, &plain, nullptr);
    raise(signal_number);
}

// SIGTSTP: hand the shell a sane terminal while stopped, take the key mode back on SIGCONT.
void on_stop_signal(int) {
    int saved_errno = errno;
    bool was_in_key_mode = key_mode_active != 0;
    restore_terminal_now();
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    struct sigaction ours {};
    sigaction(SIGTSTP, &plain, &ours);
    sigset_t stop_set;
    sigemptyset(&stop_set);
    sigaddset(&stop_set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop_set, nullptr);
    raise(SIGTSTP);
    // Continued.
    sigprocmask(SIG_BLOCK, &stop_set, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
    if (was_in_key_mode && saved_modes_valid) {
        struct termios key_modes = key_modes_of(saved_modes);
        if (tcsetattr(STDIN_FILENO, TCSANOW, &key_modes) == 0) key_mode_active = 1;
    }
    errno = saved_errno;
}

// Installs `handler` where the signal has its default action: one ignored at start (under
// nohup, say) stays ignored, and a handler already there (a sanitizer's) stays.
void install_handler(int signal_number, void (*handler)(int)) {
    struct sigaction previous {};
    if (sigaction(signal_number, nullptr, &previous) != 0) return;
    if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) return;
    struct sigaction ours {};
    ours.sa_handler = handler;
    sigfillset(&ours.sa_mask);  // one handler at a time, and none inside a mode switch
    sigaction(signal_number, &ours, nullptr);
}

// A standard descriptor that is closed would be reused by the next open(),
// so prompts could end up inside a weapon file: park /dev/null on it.
bool occupy_if_closed(int descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) return true;
    int parked = open("/dev/null", O_RDONLY);
    if (parked >= 0 && parked != descriptor) {
        dup2(parked, descriptor);
        close(parked);
    }
    return false;
}

bool equal_ignoring_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

bool append(char* path, std::size_t& length, const char* text, std::size_t text_length) {
    if (length + text_length + 1 > PATH_MAX) return false;
    std::memcpy(path + length, text, text_length);
    length += text_length;
    path[length] = 0;
    return true;
}

// Finds in `folder` the entry equal to `wanted` ignoring ASCII case; the first in byte order wins.
bool find_ignoring_case(const char* folder, const char* wanted, char* found) {
    DIR* directory = opendir(folder[0] ? folder : ".");
    if (directory == nullptr) return false;
    bool any = false;
    while (const struct dirent* entry = readdir(directory)) {
        if (!equal_ignoring_case(entry->d_name, wanted)) continue;
        if (!any || std::strcmp(entry->d_name, found) < 0) {
            std::size_t length = strnlen(entry->d_name, NAME_MAX);
            std::memcpy(found, entry->d_name, length);
            found[length] = 0;
            any = true;
        }
    }
    closedir(directory);
    return any;
}

// Rewrites every part of `name` that does not exist as typed into the entry that matches it
// ignoring letter case. False when some part has no such entry.
bool resolve_ignoring_case(const char* name, char* resolved) {
    std::size_t length = 0;
    resolved[0] = 0;
    const char* part = name;
    while (*part == '/') ++part;
    if (part != name && !append(resolved, length, "/", 1)) return false;
    while (*part) {
        const char* part_end = std::strchr(part, '/');
        if (part_end == nullptr) part_end = part + std::strlen(part);
        std::size_t part_length = static_cast<std::size_t>(part_end - part);
        std::size_t folder_length = length;
        if (!append(resolved, length, part, part_length)) return false;
        bool special = part_length == 0 || (part_length == 1 && part[0] == '.') ||
                       (part_length == 2 && part[0] == '.' && part[1] == '.');
        struct stat status {};
        if (!special && lstat(resolved, &status) != 0) {
            if (errno != ENOENT) return false;
            char wanted[NAME_MAX + 1];
            if (part_length > NAME_MAX) return false;
            std::memcpy(wanted, part, part_length);
            wanted[part_length] = 0;
            resolved[folder_length] = 0;
            char found[NAME_MAX + 1];
            if (!find_ignoring_case(resolved, wanted, found)) return false;
            length = folder_length;
            if (!append(resolved, length, found, std::strlen(found))) return false;
        }
        part = part_end;
        if (*part == '/') {
            if (!append(resolved, length, "/", 1)) return false;
            while (*part == '/') ++part;
        }
    }
    return true;
}

// Writes `given` with its last part as in `resolved` into `opened`. Both name the same entries
// ignoring ASCII letter case, so their last parts have the same length.
void keep_last_part(const char* given, const char* resolved, char* opened) {
    const std::size_t given_length = std::strlen(given);
    const char* given_last = std::strrchr(given, '/');
    const char* resolved_last = std::strrchr(resolved, '/');
    given_last = given_last == nullptr ? given : given_last + 1;
    resolved_last = resolved_last == nullptr ? resolved : resolved_last + 1;
    std::memmove(opened, given, given_length + 1);
    if (std::strlen(resolved_last) == std::strlen(given_last)) {
        std::memcpy(opened + (given_last - given), resolved_last, std::strlen(resolved_last));
    }
}

// The error number of the last failed open, read or write, of any thread: the workers of a scan read
// for the thread that reports.
std::atomic<int> last_failure{0};

// Keeps `code` as the reason of a failure; returns the failed read's result.
read_result failed_with(int code) {
    last_failure.store(code, std::memory_order_relaxed);
    return -1;
}

// Opens one exact path for reading; a directory is not a file.
open_status open_exact(const char* path, file_handle& file) {
    int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        failed_with(errno);
        return (errno == ENOENT || errno == ENOTDIR) ? open_status::absent : open_status::failed;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        failed_with(S_ISDIR(status.st_mode) ? EISDIR : errno);
        close(descriptor);
        return open_status::failed;
    }
    file.id = descriptor;
    return open_status::found;
}

}  // namespace

void startup() {
    input_was_open = occupy_if_closed(STDIN_FILENO);
    output_was_open = occupy_if_closed(STDOUT_FILENO);
    occupy_if_closed(STDERR_FILENO);
    signal(SIGPIPE, SIG_IGN);  // a closed pipe shows as a write error, and so as status 99
    signal(SIGXFSZ, SIG_IGN);  // a write past a file-size limit fails with EFBIG instead
    for (int signal_number : fatal_signals) install_handler(signal_number, on_fatal_signal);
#ifdef SIGRTMIN  // real-time signals: Linux and some others, not macOS
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        install_handler(signal_number, on_fatal_signal);
    }
#endif
    install_handler(SIGTSTP, on_stop_signal);
}

open_status open_for_reading(const char* name, file_handle& file, char* opened_name) {
    open_status status = open_exact(name, file);
    if (status != open_status::absent) {
        if (status == open_status::found && opened_name != nullptr)
            std::memmove(opened_name, name, std::strlen(name) + 1);
        return status;
    }
    char resolved[PATH_MAX];
    if (!resolve_ignoring_case(name, resolved)) return open_status::absent;
    status = open_exact(resolved, file);
    if (status == open_status::found && opened_name != nullptr) keep_last_part(name, resolved, opened_name);
    return status;
}

bool is_folder_separator(char byte) { return byte == '/'; }

void note_out_of_resources() { failed_with(ENOMEM); }

const char* failure_reason() { return std::strerror(last_failure.load(std::memory_order_relaxed)); }

read_result read_bytes(file_handle file, char* destination, std::size_t capacity) {
    if (planned_failure(fault_point::read)) return failed_with(EIO);
    if (faults::positions_watched()) {
        off_t at = lseek(static_cast<int>(file.id), 0, SEEK_CUR);
        if (at >= 0 && faults::read_fails_at(static_cast<std::uint64_t>(at), capacity)) return failed_with(EIO);
    }
    for (;;) {
        ssize_t got = read(static_cast<int>(file.id), destination, capacity);
        if (got >= 0) return got;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A descriptor left non-blocking by another program: nothing has come yet, which is
            // not the end. Wait for it; the flags are shared with that program, so they stay.
            struct pollfd ready {
                static_cast<int>(file.id), POLLIN, 0
            };
            poll(&ready, 1, -1);
            continue;
        }
        if (errno != EINTR) return failed_with(errno);
    }
}

read_result read_at(file_handle file, std::uint64_t offset, char* destination, std::size_t capacity) {
    if (planned_failure(fault_point::read)) return failed_with(EIO);
    if (faults::positions_watched() && faults::read_fails_at(offset, capacity)) return failed_with(EIO);
    for (;;) {
        ssize_t got = pread(static_cast<int>(file.id), destination, capacity, static_cast<off_t>(offset));
        if (got >= 0) return got;
        if (errno != EINTR) return failed_with(errno);
    }
}

static_assert(sizeof(sigset_t) <= sizeof(signals_held::saved));

signals_held::signals_held() : saved{} {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, reinterpret_cast<sigset_t*>(saved));
}

signals_held::~signals_held() { pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved), nullptr); }

int available_cores() {
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) return CPU_COUNT(&allowed);
#endif
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

std::uint64_t file_position(file_handle file) {
    off_t at = lseek(static_cast<int>(file.id), 0, SEEK_CUR);
    return at > 0 ? static_cast<std::uint64_t>(at) : 0;
}

std::uint64_t file_size(file_handle file) {
    struct stat status {};
    if (fstat(static_cast<int>(file.id), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

open_status reopen_stream(const char* name, file_handle& file) {
    const int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        failed_with(errno);
        return errno == ENOENT ? open_status::absent : open_status::failed;
    }
    file.id = descriptor;
    return open_status::found;
}

bool read_would_not_wait(file_handle file) {
    struct pollfd ready {
        static_cast<int>(file.id), POLLIN, 0
    };
    return poll(&ready, 1, 0) != 0;  // also on an error: the read then says what it is
}

bool is_regular_file(file_handle file) {
    struct stat status {};
    return fstat(static_cast<int>(file.id), &status) == 0 && S_ISREG(status.st_mode);
}

std::uint64_t monotonic_milliseconds() {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

void close_file(file_handle file) {
    planned_failure(fault_point::close);  // a failed close of a file that was read changes nothing
    if (file.id >= 0) close(static_cast<int>(file.id));
}

file_handle standard_input() { return file_handle{STDIN_FILENO}; }

bool standard_input_readable() {
    if (!input_was_open) failed_with(EBADF);
    return input_was_open;
}

bool create_temporary(const char* target, file_handle& file) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int written = std::snprintf(temporary_path, sizeof temporary_path, "%s.%ld-%d.tmp", target,
                                    static_cast<long>(getpid()), attempt);
        if (written < 0 || static_cast<std::size_t>(written) >= sizeof temporary_path) return false;
        // Armed before the file exists, so a signal between open() and the flag cannot leave it behind;
        // unlink() of a name that is not there yet is harmless.
        temporary_active = 1;
        int descriptor = open(temporary_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (descriptor >= 0) {
            file.id = descriptor;
            return true;
        }
        temporary_active = 0;
        if (errno != EEXIST) return false;
    }
    return false;
}

bool write_bytes(file_handle file, const char* data, std::size_t size) {
    if (planned_failure(fault_point::write)) {
        failed_with(EIO);
        return false;
    }
    while (size > 0) {
        ssize_t done = write(static_cast<int>(file.id), data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            failed_with(errno);
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

bool commit_temporary(file_handle file, const char* target) {
    bool complete = fsync(static_cast<int>(file.id)) == 0;
    complete = close(static_cast<int>(file.id)) == 0 && !planned_failure(fault_point::close) && complete;
    complete = complete && !planned_failure(fault_point::rename) && rename(temporary_path, target) == 0;
    if (complete) {
        temporary_active = 0;
    } else {
        remove_temporary_now();
    }
    return complete;
}

void discard_temporary(file_handle file) {
    close(static_cast<int>(file.id));
    remove_temporary_now();
}

bool write_standard_output(const char* data, std::size_t size) {
    return write_bytes(file_handle{STDOUT_FILENO}, data, size);
}

bool standard_output_open() { return output_was_open; }

namespace {

bool is_smart_terminal(int descriptor) {
    if (!isatty(descriptor)) return false;
    const char* term = std::getenv("TERM");
    return term != nullptr && term[0] != 0 && std::strcmp(term, "dumb") != 0;
}

}  // namespace

bool output_is_smart_terminal() { return is_smart_terminal(STDOUT_FILENO); }

bool error_is_smart_terminal() { return is_smart_terminal(STDERR_FILENO); }

bool is_terminal(file_handle file) { return file.id >= 0 && isatty(static_cast<int>(file.id)) != 0; }

void enter_key_mode() {
    if (key_mode_active || !isatty(STDIN_FILENO)) return;
    if (!saved_modes_valid) {
        if (tcgetattr(STDIN_FILENO, &saved_modes) != 0) return;
        saved_modes_valid = 1;
    }
    struct termios key_modes = key_modes_of(saved_modes);
    signals_held held;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &key_modes) != 0) return;
    faults::mode_switch_probe();
    key_mode_active = 1;
}

void leave_key_mode() {
    signals_held held;
    restore_terminal_now();
}

void set_fatal_signal_text(std::string_view text, bool to_error_output) {
    signals_held held;
    farewell_descriptor = to_error_output ? STDERR_FILENO : STDOUT_FILENO;
    std::size_t size = text.size() < sizeof farewell_text ? text.size() : 0;
    if (size > 0) std::memcpy(farewell_text, text.data(), size);
    farewell_size = static_cast<sig_atomic_t>(size);
}

void write_standard_error(const char* text) {
    std::size_t size = std::strlen(text);
    while (size > 0) {
        ssize_t done = write(STDERR_FILENO, text, size);
        if (done <= 0 && errno != EINTR) return;
        if (done > 0) {
            text += done;
            size -= static_cast<std::size_t>(done);
        }
    }
}

namespace {

void on_stop_request(int) {
    int saved_errno = errno;
    stop_signal_came = 1;
    if (stop_pipe[1] >= 0) {
        const char byte = 1;
        ssize_t ignored = write(stop_pipe[1], &byte, 1);
        static_cast<void>(ignored);
    }
    errno = saved_errno;
}

file_identity identity_from(const struct stat& status) {
    return file_identity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), true};
}

// Reads and drops whatever a descriptor holds now.
void drain(int descriptor) {
    char bytes[4096];
    while (read(descriptor, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

file_identity identity_of(file_handle file) {
    struct stat status {};
    if (fstat(static_cast<int>(file.id), &status) != 0) return {};
    return identity_from(status);
}

file_identity identity_of_name(const char* name) {
    struct stat status {};
    if (stat(name, &status) != 0) return {};
    return identity_from(status);
}

folder_watch watch_folder_of(const char* name) {
#ifdef __linux__
    char folder[PATH_MAX];
    const char* last = std::strrchr(name, '/');
    if (last == nullptr) {
        std::strcpy(folder, ".");
    } else {
        const auto length = static_cast<std::size_t>(last - name);
        if (length + 2 > sizeof folder) return {};
        std::memcpy(folder, name, length);
        folder[length] = 0;
        if (length == 0) std::strcpy(folder, "/");
    }
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) return {};
    constexpr std::uint32_t events = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                     IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
    if (inotify_add_watch(watch, folder, events) < 0) {
        close(watch);
        return {};
    }
    return folder_watch{watch};
#else
    static_cast<void>(name);
    return {};
#endif
}

void end_watch(folder_watch& watch) {
    if (watch.id >= 0) close(static_cast<int>(watch.id));
    watch.id = -1;
}

wait_end wait_for_change(folder_watch watch, bool keys, int timeout_ms) {
    if (stop_signal_came) return wait_end::stop;
    if (watch.id < 0 && timeout_ms > 250) timeout_ms = 250;
    struct pollfd waits[4] = {};
    nfds_t count = 0;
    // Standard output is watched for its reader going away (a pipe to `head`, say): with nothing
    // to write, no write would tell.
    const nfds_t output_at = count;
    waits[count++] = pollfd{STDOUT_FILENO, 0, 0};
    if (stop_pipe[0] >= 0) waits[count++] = pollfd{stop_pipe[0], POLLIN, 0};
    const nfds_t key_at = count;
    if (keys) waits[count++] = pollfd{STDIN_FILENO, POLLIN, 0};
    const nfds_t watch_at = count;
    if (watch.id >= 0) waits[count++] = pollfd{static_cast<int>(watch.id), POLLIN, 0};
    const int ready = poll(waits, count, timeout_ms);
    if (stop_signal_came) return wait_end::stop;
    if (ready <= 0) return wait_end::looked;
    if ((waits[output_at].revents & (POLLERR | POLLHUP)) != 0) return wait_end::output_gone;
    if (watch.id >= 0 && (waits[watch_at].revents & POLLIN) != 0) drain(static_cast<int>(watch.id));
    if (keys && (waits[key_at].revents & (POLLIN | POLLHUP)) != 0) return wait_end::key;
    return wait_end::looked;
}

char read_key() {
    char key = 0;
    return read(STDIN_FILENO, &key, 1) == 1 ? key : 0;
}

void catch_stop_signals() {
    if (stop_pipe[0] < 0 && pipe(stop_pipe) == 0) {
        for (int end : stop_pipe) {
            fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
            fcntl(end, F_SETFD, FD_CLOEXEC);
        }
    }
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction existing {};
        sigaction(signal_number, nullptr, &existing);
        if (existing.sa_handler == SIG_IGN) continue;  // under nohup, SIGHUP stays ignored
        struct sigaction ours {};
        ours.sa_handler = on_stop_request;
        sigfillset(&ours.sa_mask);
        sigaction(signal_number, &ours, nullptr);
    }
}

void advise_large_pages(void* data, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;  // whole pages only
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) / page * page;
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint: its failure costs nothing
}

}  // namespace braxmore::platform
