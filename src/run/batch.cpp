#include "run/batch.hpp"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "report/export.hpp"
#include "report/report.hpp"
#include "setup/monsters.hpp"
#include "setup/weapon.hpp"
#include "sys/output.hpp"
#include "sys/platform.hpp"

namespace braxmore {
namespace {

// Writes one line, "braxmore: " and `parts`, to standard error.
void say_error(std::initializer_list<std::string_view> parts) {
    static std::array<char, 2 * path_size + 256> line;
    constexpr std::string_view tool = "braxmore: ";
    std::memcpy(line.data(), tool.data(), tool.size());
    std::size_t length = tool.size();
    for (std::string_view part : parts) {
        std::size_t taken = part.size() < line.size() - 2 - length ? part.size() : line.size() - 2 - length;
        std::memcpy(line.data() + length, part.data(), taken);
        length += taken;
    }
    line[length++] = '\n';
    line[length] = 0;
    platform::write_standard_error(line.data());
}

int failed(std::initializer_list<std::string_view> parts) {
    say_error(parts);
    return status_aborted;
}

// The path with `extension` added when its last part has no dot, as "sword" for SWORD.CFG.
bool with_extension(path_name& path, const char* given, std::string_view extension) {
    std::string_view text(given);
    std::size_t part = text.find_last_of("/\\");
    std::string_view last = part == std::string_view::npos ? text : text.substr(part + 1);
    if (last.find('.') != std::string_view::npos) extension = {};
    if (text.size() + extension.size() >= path.size()) return false;
    std::memcpy(path.data(), text.data(), text.size());
    if (!extension.empty()) std::memcpy(path.data() + text.size(), extension.data(), extension.size());
    path[text.size() + extension.size()] = 0;
    return true;
}

// Opens a setup file that must exist; a message and false when it cannot be opened.
bool open_setup_file(const path_name& path, std::string_view what, file_guard& guard) {
    switch (platform::open_for_reading(path.data(), guard.file)) {
        case platform::open_status::found: return true;
        case platform::open_status::absent:
        case platform::open_status::failed:
            say_error({"cannot open ", what, " '", path.data(), "': ", platform::failure_reason()});
            break;
    }
    guard.owned = false;
    return false;
}

int read_weapon(run_state& state, const command_line& line) {
    if (!with_extension(state.weapon_path, line.weapon_file, ".CFG")) return failed({"weapon file name too long"});
    file_guard weapon;
    if (!open_setup_file(state.weapon_path, "weapon file", weapon)) return status_aborted;
    attach_source(state.setup_file, weapon.file);
    if (!readweaponfile(state.setup_file, state.buffer, state.actions)) {
        return failed({"cannot read weapon file '", state.weapon_path.data(), "': ", platform::failure_reason()});
    }
    return status_complete;
}

int read_monsters(run_state& state, const command_line& line) {
    if (!with_extension(state.monster_path, line.monster_file, ".DAT")) return failed({"monster file name too long"});
    file_guard monsters;
    if (!open_setup_file(state.monster_path, "monster file", monsters)) return status_aborted;
    attach_source(state.setup_file, monsters.file);
    switch (readmonsterfile(state.setup_file, state.buffer, state.list)) {
        case list_status::read: return status_complete;
        case list_status::too_many:
            return failed({"monster file '", state.monster_path.data(), "' has more than 50 names"});
        case list_status::read_failed: break;
    }
    return failed({"cannot read monster file '", state.monster_path.data(), "': ", platform::failure_reason()});
}

int scan_capture(run_state& state, const command_line& line, const char* name) {
    scan_options options;
    options.strip_ansi = line.strip_ansi;
    options.jobs = line.jobs;
    switch (capturestep(state, name, std::strcmp(name, "-") == 0, options, progress_target::standard_error)) {
        case capture_status::scanned: return status_complete;
        case capture_status::open_failed:
            return failed({"cannot open capture file '", name, "': ", platform::failure_reason()});
        case capture_status::read_failed: break;
    }
    return failed({"cannot read capture file '", name, "': ", platform::failure_reason()});
}

void print_report(run_state& state, const command_line& line) {
    switch (line.format) {
        case report_format::table: printtable(state.list); break;
        case report_format::csv: printcsv(state.list); break;
        case report_format::json:
            printjson(state.list, state.actions,
                      {state.weapon_path.data(), state.monster_path.data(), line.capture_files, line.capture_count});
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
        say_error({"warning: no line of the capture held any of the five texts of '", state.weapon_path.data(),
                   "' (letter case counts)"});
    }
    print_report(state, line);
    return status_complete;
}

int showhelp() {
    output::say(help_text);
    return status_complete;
}

int showversion() {
    output::say("braxmore " BRAXMORE_VERSION "\n");
    return status_complete;
}

int usage_failed(const command_line& line) {
    say_error({line.error.data(), "; try 'braxmore --help'"});
    return status_usage;
}

}  // namespace braxmore
