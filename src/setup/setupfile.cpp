/*
 * Builds file names from typed answers, reads bounded entries from setup files and prints messages
 * around a name. Callers supply the buffers, and a result is left terminated in the caller's
 * array.
 */
#include "setup/setupfile.hpp"

#include <cstring>

#include "sys/output.hpp"

namespace braxmore {
namespace {

std::string_view name_text(const file_name& name) { return std::string_view(name.data()); }

}  // namespace

// Does not check for room: base, extension and terminator must fit in 20 bytes.
void make_file_name(file_name& name, std::string_view base, std::string_view extension) {
    std::size_t length = 0;
    for (char c : base) name[length++] = c;
    for (char c : extension) name[length++] = c;
    name[length] = 0;
}

phase_status ask_file_name(byte_source& input, line_buffer& buffer, const console::answer_rule& rule,
                           std::string_view extension, file_name& name) {
    std::size_t length = 0;
    // A failed output takes this path as well as an ended input.
    if (console::ask(input, buffer, rule, length) != console::answer_status::answered) {
        console::say_end_of_input();
        return phase_status::aborted;
    }
    make_file_name(name, std::string_view(buffer.data(), length), extension);
    return phase_status::done;
}

entry_status read_entry(byte_source& file, line_buffer& buffer, std::array<char, text_size>& entry) {
    line_read read = read_line(file, buffer, line_buffer_size);
    if (read.status == read_status::failed) return entry_status::failed;
    if (read.status == read_status::none) return entry_status::none;
    if (!read.took_line_end) skip_rest_of_line(file);
    // Tested after the skip, because skipping the rest of a long line reads the file and can fail
    // too.
    if (file.failed) return entry_status::failed;
    // Cuts to 79 characters, leaving the last byte for the terminator.
    std::size_t length = read.length < text_size - 1 ? read.length : text_size - 1;
    std::memcpy(entry.data(), buffer.data(), length);
    entry[length] = 0;
    return entry_status::entry;
}

void say_about(std::string_view before, const file_name& name, std::string_view after) {
    output::say(before);
    output::say(name_text(name));
    output::say(after);
}

}  // namespace braxmore
