/*
 * Gathers text in one fixed buffer. The bytes go to the current writer when more text meets a full
 * buffer or flush() is called. After a failed write, later text is dropped until redirect() sets a
 * writer.
 */
#include "sys/output.hpp"

#include <array>
#include <cstring>

#include "sys/platform.hpp"

namespace braxmore::output {
namespace {

bool write_to_standard_output(const char* data, std::size_t size, void*) {
    return platform::write_standard_output(data, size);
}

std::array<char, 8192> pending;
std::size_t pending_size = 0;
bool failed = false;
std::array<char, 128> failure{};  // the system's reason of the failed write
writer_function current_writer = write_to_standard_output;
void* current_context = nullptr;

}  // namespace

void flush() {
    if (pending_size == 0) return;
    // After one failure nothing more is written: the status is already decided.
    if (!failed && !current_writer(pending.data(), pending_size, current_context)) {
        failed = true;
        const char* reason = platform::failure_reason();
        // Copied now, as a later failed open or read changes the platform's reason; the last byte
        // stays zero.
        failure.fill(0);
        std::strncpy(failure.data(), reason, failure.size() - 1);
    }
    // Emptied after a failure too, so say() always regains room.
    pending_size = 0;
}

void say(std::string_view text) {
    while (!text.empty()) {
        if (pending_size == pending.size()) flush();
        // With 8000 bytes pending, 500 more go in as 192, a flush, then 308.
        std::size_t room = pending.size() - pending_size;
        std::size_t part = text.size() < room ? text.size() : room;
        std::memcpy(pending.data() + pending_size, text.data(), part);
        pending_size += part;
        text.remove_prefix(part);
    }
}

bool healthy() { return !failed && platform::standard_output_open(); }

const char* failure_reason() { return failed ? failure.data() : "Bad file descriptor"; }

void redirect(writer_function writer, void* context) {
    // Pending bytes go to the old writer before the switch.
    flush();
    current_writer = writer != nullptr ? writer : write_to_standard_output;
    current_context = context;
    failed = false;
}

}  // namespace braxmore::output
