#include "run/batch.hpp"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "report/export.hpp"
#include "report/report.hpp"
#include "run/message.hpp"
#include "setup/monsters.hpp"
#include "setup/weapon.hpp"
#include "sys/output.hpp"
#include "sys/platform.hpp"

namespace braxmore {
namespace {

// A message line on standard error: "braxmore: ", then what the caller adds, then the line end.
struct error_message {
    // Room for two of the longest names with every byte escaped, and the words around them.
    static inline std::array<char, 8 * path_size + 512> storage;
    message_builder text{storage};
    error_message() { text.add("braxmore: "); }
    error_message(const error_message&) = delete;
    error_message& operator=(const error_message&) = delete;
    ~error_message() { platform::write_standard_error(text.end_line().room.data()); }
};

// "cannot <doing> <what> '<name>': <the system's reason>", and the aborted status.
int failed_on_file(std::string_view doing, std::string_view what, const char* name) {
    error_message message;
    message.text.add("cannot ").add(doing).add(" ").add(what).add(" ").add_quoted(name).add(": ");
    message.text.add(platform::failure_reason());
    return status_aborted;
}

// For faults that have no system reason to quote, such as a name too long for its buffer.
int failed(std::string_view text) {
    error_message message;
    message.text.add(text);
    return status_aborted;
}

// The path with `extension` added when its last part has no dot, as "sword" for SWORD.CFG.
bool with_extension(path_name& path, const char* given, std::string_view extension) {
    std::string_view text(given);
    // After the loop, `part` is the start of the last path component, so a dot in a folder name
    // does not count: "v1.2/sword" gets the extension, "sword.txt" keeps its own.
    std::size_t part = text.size();
    while (part > 0 && !platform::is_folder_separator(text[part - 1])) --part;
    if (text.substr(part).find('.') != std::string_view::npos) extension = {};
    // Equality is refused too, since the terminating zero needs a place. The check comes before
    // any copying, so a name that is too long leaves `path` as it was.
    if (text.size() + extension.size() >= path.size()) return false;
    std::memcpy(path.data(), text.data(), text.size());
    // A cleared extension has a null data pointer, which memcpy may not be given even for zero
    // bytes.
    if (!extension.empty()) std::memcpy(path.data() + text.size(), extension.data(), extension.size());
    path[text.size() + extension.size()] = 0;
    return true;
}

// Opens a setup file that must exist, its path becoming the name found on disk; a message and
// false when it cannot be opened.
bool open_setup_file(path_name& path, std::string_view what, file_guard& guard) {
    if (platform::open_for_reading(path.data(), guard.file, path.data()) == platform::open_status::found) return true;
    // Said at once, while the system's reason is still that of the failed open.
    failed_on_file("open", what, path.data());
    // No file was opened, so the guard is told that it owns none.
    guard.owned = false;
    return false;
}

int read_weapon(run_state& state, const command_line& line) {
    if (!with_extension(state.weapon_path, line.weapon_file, ".CFG")) return failed("weapon file name too long");
    file_guard weapon;
    if (!open_setup_file(state.weapon_path, "weapon file", weapon)) return status_aborted;
    // The shared reader now works on the handle held by the local guard, so all reading of this
    // file has to be finished before the function returns.
    attach_source(state.setup_file, weapon.file);
    if (!readweaponfile(state.setup_file, state.buffer, state.actions)) {
        return failed_on_file("read", "weapon file", state.weapon_path.data());
    }
    return status_complete;
}

int read_monsters(run_state& state, const command_line& line) {
    if (!with_extension(state.monster_path, line.monster_file, ".DAT")) return failed("monster file name too long");
    file_guard monsters;
    if (!open_setup_file(state.monster_path, "monster file", monsters)) return status_aborted;
    attach_source(state.setup_file, monsters.file);
    // Too many names gets its own message because the system has no reason to offer for it. A
    // failed read leaves the switch for the common message below.
    switch (readmonsterfile(state.setup_file, state.buffer, state.list)) {
        case list_status::read: return status_complete;
        case list_status::too_many: {
            error_message message;
            message.text.add("monster file ").add_quoted(state.monster_path.data()).add(" has more than 50 names");
            return status_aborted;
        }
        case list_status::read_failed: break;
    }
    return failed_on_file("read", "monster file", state.monster_path.data());
}

// Keeps the name of a capture as opened for the JSON export. Names are kept in order: once one
// does not fit, no later one is kept, and those are named as typed.
void keep_opened_name(run_state& state, std::string_view name) {
    const std::size_t room = state.opened_captures.size() - state.opened_captures_used;
    if (state.opened_captures_full || name.size() + 1 > room) {
        state.opened_captures_full = true;
        return;
    }
    name.copy(state.opened_captures.data() + state.opened_captures_used, name.size());
    state.opened_captures_used += name.size();
    state.opened_captures[state.opened_captures_used++] = 0;
    ++state.opened_capture_count;
}

int scan_capture(run_state& state, const command_line& line, const char* name) {
    scan_options options;
    options.strip_ansi = line.strip_ansi;
    options.jobs = line.jobs;
    const bool from_standard_input = std::strcmp(name, "-") == 0;
    // The name as opened has the length of the name as typed.
    const bool room_for_name = std::strlen(name) < state.capture_path.size();
    char* opened = from_standard_input || !room_for_name ? nullptr : state.capture_path.data();
    if (opened != nullptr) std::strcpy(opened, name);
    switch (capturestep(state, name, opened, from_standard_input, options, progress_target::standard_error)) {
        case capture_status::scanned:
            keep_opened_name(state, opened != nullptr ? opened : name);
            return status_complete;
        case capture_status::open_failed: return failed_on_file("open", "capture file", name);
        case capture_status::read_failed: break;
    }
    return failed_on_file("read", "capture file", name);
}

void print_report(run_state& state, const command_line& line) {
    switch (line.format) {
        case report_format::table: printtable(state.list); break;
        case report_format::csv: printcsv(state.list); break;
        case report_format::json:
            printjson(state.list, state.actions,
                      {state.weapon_path.data(), state.monster_path.data(), line.capture_files, line.capture_count,
                       state.opened_captures.data(), state.opened_capture_count});
            break;
    }
}

}  // namespace

int runreport(run_state& state, const command_line& line) {
    starttotals(state.list, state.lines);
    if (int status = read_weapon(state, line); status != status_complete) return status;
    if (int status = read_monsters(state, line); status != status_complete) return status;
    resetrecords(state.list);
    for (int index = 0; index < line.capture_count; ++index) {
        if (int status = scan_capture(state, line, line.capture_files[index]); status != status_complete) return status;
    }
    // The commonest mistake: a message typed in another letter case than the game's.
    if (state.lines.text_lines == 0) {
        error_message message;
        message.text.add("warning: no line of the capture held any of the five texts of ")
            .add_quoted(state.weapon_path.data())
            .add(" (letter case counts)");
    }
    print_report(state, line);
    return status_complete;
}

int showhelp() {
    output::say(help_text);
    return status_complete;
}

int showversion() {
    // BRAXMORE_VERSION has to be a string literal, as it is joined to its neighbours at compile
    // time.
    output::say("braxmore " BRAXMORE_VERSION "\n");
    return status_complete;
}

int usage_failed(const command_line& line) {
    error_message message;
    message.text.add(line.error.data());
    // The hint is added to the same message, which keeps the error to one line.
    if (line.with_help_hint) message.text.add("; try 'braxmore --help'");
    return status_usage;
}

}  // namespace braxmore
