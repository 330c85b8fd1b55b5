#include "run/capture_step.hpp"

#include "run/message.hpp"

#include "sys/output.hpp"
#include "sys/platform.hpp"
#include "sys/textbytes.hpp"

namespace braxmore {

capture_status capture_step(run_state& state, const capture_request& request) {
    file_guard capture{platform::standard_input(), !request.from_standard_input};
    if (request.from_standard_input && !platform::standard_input_readable()) return capture_status::read_failed;
    if (!request.from_standard_input &&
        platform::open_for_reading(request.name, capture.file, request.opened_name) != platform::open_status::found) {
        capture.owned = false;
        return capture_status::open_failed;
    }
    scan_status scanned = scan_status::complete;
    if (request.explain != nullptr) {
        scanned = explain_capture(capture.file, state.capture, state.actions, state.list, state.lines,
                                  request.options.strip_ansi, *request.explain, request.options.fights);
    } else {
        progress_state progress;
        progress_sink reporter = start_progress(progress, platform::file_size(capture.file), request.target);
        // Standard input is read in order from where it stands, whatever it is, so that its
        // position ends where a plain reading leaves it; files may be read at offsets on threads.
        scan_options options = request.options;
        if (request.from_standard_input) options.jobs = 1;
        scanned =
            scan_capture_file(capture.file, state.capture, state.actions, state.list, state.lines, options, reporter);
        end_progress(progress);
    }
    if (scanned == scan_status::read_failed) return capture_status::read_failed;
    if (request.second_look != nullptr) {
        const char* name = request.opened_name != nullptr ? request.opened_name : request.name;
        look_again(state, capture.file, *request.second_look, name, request.options.strip_ansi);
        look_at_encoding(state, capture.file, name);
    }
    return capture_status::scanned;
}

namespace {

bool any_name_beyond_ascii(const monster_list& list) {
    for (int index = 0; !list.named_by_scan && index < listed_name_count(list); ++index) {
        for (char byte : name_of(list.monsters[static_cast<std::size_t>(index)])) {
            if (static_cast<unsigned char>(byte) >= 0x80) return true;
        }
    }
    return false;
}

// Whether a UTF-8 sequence of two bytes or more starts at `at`.
bool utf8_sequence_at(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4  ? 4
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                                                             : 0;
    if (length == 0 || bytes.size() - at < length) return false;
    for (std::size_t next = 1; next < length; ++next) {
        if ((static_cast<unsigned char>(bytes[at + next]) & 0xC0) != 0x80) return false;
    }
    return true;
}

// Reads a regular capture from its start to its first byte 26: whether it holds bytes of 128 or
// more, none of them in a UTF-8 sequence. A failed read says nothing.
bool high_bytes_without_utf8(run_state& state, platform::file_handle capture_file) {
    bool high = false;
    char* const block = state.capture.block.data();
    for (std::uint64_t offset = 0;;) {
        const platform::read_result got = platform::read_at(capture_file, offset, block, capture_block_size);
        if (got <= 0) break;
        std::string_view bytes(block, static_cast<std::size_t>(got));
        const std::size_t data_end = bytes.find(data_end_byte);
        bytes = bytes.substr(0, data_end);
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            if (static_cast<unsigned char>(bytes[at]) < 0x80) continue;
            if (utf8_sequence_at(bytes, at)) return false;
            high = true;
        }
        if (data_end != std::string_view::npos) break;
        offset += static_cast<std::uint64_t>(got);
    }
    return high;
}

}  // namespace

void look_at_encoding(run_state& state, platform::file_handle capture_file, std::string_view name) {
    if (platform::file_size(capture_file) == 0) return;  // a pipe, say: it cannot be read again
    if (any_name_beyond_ascii(state.list) && high_bytes_without_utf8(state, capture_file)) {
        keep_capture_note(state, capture_note::code_page, name);
    }
}

void look_again(run_state& state, platform::file_handle capture_file, text_search& search, std::string_view name,
                bool strip_ansi) {
    if (platform::file_size(capture_file) == 0) {  // a pipe, say: it cannot be read again
        const std::string_view shown = name == "-" ? std::string_view("(standard input)") : name;
        if (search.unread_capture[0] == 0) shown.copy(search.unread_capture.data(), search.unread_capture.size() - 1);
        return;
    }
    // The rules that never counted so far; not those of "rules: classic", whose lines are pieces.
    if (const pattern_set* rules = state.actions.patterns; rules != nullptr && !rules->classic) {
        bool any_rule = false;
        for (int index = 0; index < rules->rule_count; ++index) {
            const auto at = static_cast<std::size_t>(index);
            search.rules_wanted[at] = state.lines.rule_lines[at] == 0 && search.beaten_line[at] == 0;
            any_rule = any_rule || search.rules_wanted[at];
        }
        if (any_rule) search_beaten_rules(capture_file, state.capture, *rules, strip_ansi, search, name);
    }
    bool any = false;
    for (int kind = 0; kind < action_kinds; ++kind) {
        const auto at = static_cast<std::size_t>(kind);
        search.wanted[at] = state.actions.present[at] && state.lines.kind_lines[at] == 0 && !search.as_typed[at] &&
                            !search.other_case[at] && !search.after_data_end[at];
        any = any || search.wanted[at];
    }
    // The listed names that no event was counted for so far.
    search.names_wanted = 0;
    for (int index = 0; !state.list.named_by_scan && index < listed_name_count(state.list); ++index) {
        const std::uint64_t bit = std::uint64_t{1} << index;
        if (listed_name_events(state.list, index) != 0) continue;
        if ((search.names_as_typed | search.names_other_case) & bit) continue;
        search.names_wanted |= bit;
    }
    any = any || search.names_wanted != 0;
    // A hint only: a failed read changes nothing.
    if (any) search_texts(capture_file, state.capture, state.actions, state.list, search, name);
}

}  // namespace braxmore
