// The captures of a run without dialogue, scanned in command-line order: small ones side by side
// on the cores, the others one by one; with --by-file each one's report as it is done.
#include "run/captures.hpp"

#include "run/attack_report.hpp"
#include "run/fight_report.hpp"

#include <cstring>
#include <string_view>

#include "analysis/scan/parallel_scan.hpp"
#include "analysis/scan/side_by_side.hpp"
#include "report/export.hpp"
#include "report/html.hpp"
#include "report/report.hpp"
#include "run/command_run.hpp"
#include "run/message.hpp"
#include "run/progress.hpp"
#include "sys/output.hpp"
#include "sys/platform.hpp"

namespace braxmore {
namespace {

bool is_standard_input(const char* name) { return std::strcmp(name, "-") == 0; }

// Keeps the notes the warnings give on how a capture was read, `utf16_scans`, `line_feed_scans`
// and `carriage_return_scans` of `lines` being its reading's alone.
void keep_reading_notes(run_state& state, const line_tally& lines, const char* shown) {
    if (lines.utf16_scans > 0) keep_capture_note(state, capture_note::utf16, shown);
    if (carriage_returns_alone(lines)) keep_capture_note(state, capture_note::carriage_returns_alone, shown);
    const pattern_set* rules = state.actions.patterns;
    if (rules != nullptr && rules->time_line != 0 && lines.stamped_lines == 0) {
        keep_capture_note(state, capture_note::no_time_stamp, shown);
    }
}

// "cannot <doing> capture file '<name>': <reason>" (the system's unless given), and the aborted
// status.
int failed_on_capture(std::string_view doing, const char* name, const char* reason = nullptr) {
    say_cannot(doing, "capture file", name, reason);
    return status_aborted;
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

// Where the explained lines of one capture go, and under what name.
struct explain_target {
    const char* file_name;  // as typed; standard input as grep names it
    const monster_list* list;
    bool to_error;                // the export keeps standard output to itself
    const pattern_set* patterns;  // the rules, when a pattern file stands for the weapon
    const char* pattern_file;
    const int* classic_rule_lines;  // a "rules: classic" file's line of each kind's rule, or null
    bool explain;                   // --explain: each line is written
    html_data* whole;               // --format=html: what the charts of the run draw, or null
    html_data* capture;             // ... and of this capture, with --by-file, or null
};

// The name of what a rule counted a line as: its kind of the file's own, avoid, or `kind` (also
// where the line counted as another kind than the rule's, as a miss holding " damage!" does).
std::string_view rule_kind_name(const pattern_set& set, int rule_index, int kind) {
    const pattern_rule& rule = set.rules[static_cast<std::size_t>(rule_index)];
    if (kind != rule.kind) return kind_name(kind);
    if (rule.declared >= 0) return name_of(set.kinds[static_cast<std::size_t>(rule.declared)]);
    return rule.avoid ? "avoid" : kind_name(kind);
}

// " (FILE:LINE)": the rule of a "rules: classic" file whose text the line held.
void add_classic_rule_place(message_builder& text, const explain_target& target, const explained_line& line) {
    const int rule_line = target.classic_rule_lines[line.verdict.text_kind];
    text.add(" (").add_visible(target.pattern_file).add(":").add_number(static_cast<tally>(rule_line)).add(")");
}

// " (FILE:LINE, turns line N, matched on its first 65536 bytes)": which rule counted a line.
void add_rule_place(message_builder& text, const explain_target& target, const explained_line& line) {
    const line_verdict& verdict = line.verdict;
    const pattern_rule& rule = target.patterns->rules[static_cast<std::size_t>(verdict.rule)];
    text.add(" (").add_visible(target.pattern_file).add(":").add_number(static_cast<tally>(rule.file_line));
    if (target.patterns->attack_count > 1) {
        text.add(", attack ").add_visible(name_of(target.patterns->attacks[static_cast<std::size_t>(rule.attack)]));
    }
    if (verdict.turned_line > 0) text.add(", turns line ").add_number(verdict.turned_line);
    if (verdict.names_monster) text.add(", names the monster");
    if (line.cut) text.add(", matched on its first ").add_number(longest_matched_line).add(" bytes");
    text.add(")");
}

// "FILE:N: what it counted as: the line", control bytes made visible.
void write_explained_line(const explained_line& line, void* context) {
    const auto& target = *static_cast<const explain_target*>(context);
    // Room for the longest line matched, every byte of it escaped.
    static std::array<char, 4 * longest_matched_line + 4096> storage;
    message_builder text(storage);
    text.add_visible(target.file_name).add(":").add_number(line.number);
    const line_verdict& verdict = line.verdict;
    const bool by_rule = target.patterns != nullptr;
    switch (verdict.outcome) {
        case line_outcome::counted: {
            text.add(": ").add(by_rule ? rule_kind_name(*target.patterns, verdict.rule, verdict.kind)
                                       : kind_name(verdict.kind));
            text.add(" ");
            text.add_quoted(by_rule ? verdict.monster_text
                                    : name_of(target.list->monsters[static_cast<std::size_t>(verdict.monster)]));
            if ((verdict.kind == hit || verdict.kind == crit || verdict.kind == backstab) && verdict.has_damage) {
                text.add(" ").add_number(static_cast<std::uint64_t>(verdict.damage));
            }
            break;
        }
        case line_outcome::no_monster: text.add(": not counted (no listed monster)"); break;
        case line_outcome::no_damage_number: text.add(": not counted (no damage number)"); break;
        case line_outcome::no_damage_marker: text.add(": not counted (no damage marker)"); break;
    }
    if (by_rule) add_rule_place(text, target, line);
    if (target.classic_rule_lines != nullptr) add_classic_rule_place(text, target, line);
    text.add(": ").add_visible(line.text);
    if (line.cut) text.add("... (").add_number(line.length).add(" bytes)");
    text.end_line();
    if (target.to_error)
        platform::write_standard_error(storage.data());
    else
        output::say(text.text());
}

// Hands a line the scan explained on: written for --explain, gathered for the HTML page's charts.
void hand_on_line(const explained_line& line, void* context) {
    const auto& target = *static_cast<const explain_target*>(context);
    if (target.explain) write_explained_line(line, context);
    if (target.whole != nullptr) take_explained_line(*target.whole, line);
    if (target.capture != nullptr) take_explained_line(*target.capture, line);
}

int scan_capture(run_state& state, const command_line& line, const char* name, text_search& second_look) {
    capture_request request;
    request.name = name;
    request.options.strip_ansi = line.strip_ansi;
    request.options.jobs = line.jobs;
    request.options.fights = fight_tracking_of(state, line);
    request.from_standard_input = is_standard_input(name);
    request.target = progress_target::standard_error;
    request.second_look = &second_look;
    // The name as opened has the length of the name as typed.
    if (!request.from_standard_input && std::strlen(name) < state.capture_path.size()) {
        request.opened_name = std::strcpy(state.capture_path.data(), name);
    }
    explain_target target{shown_capture_name(name),
                          &state.list,
                          line.format != report_format::table || line.compare,
                          state.actions.patterns,
                          state.weapon_path.data(),
                          state.actions.classic_rules != nullptr ? state.classic_rule_lines.data() : nullptr,
                          line.explain,
                          nullptr,
                          nullptr};
    if (line.format == report_format::html) {
        target.whole = state.html_whole.get();
        if (line.by_file) target.capture = state.html_capture.get();
    }
    const explain_sink explain{hand_on_line, &target};
    if (line.explain || line.format == report_format::html) request.explain = &explain;
    line_tally this_reading = state.lines;  // the counts before it, then its reading's alone
    switch (capture_step(state, request)) {
        case capture_status::scanned: {
            const char* opened = request.opened_name != nullptr ? request.opened_name : name;
            this_reading.utf16_scans = state.lines.utf16_scans - this_reading.utf16_scans;
            this_reading.line_feed_scans = state.lines.line_feed_scans - this_reading.line_feed_scans;
            this_reading.carriage_return_scans = state.lines.carriage_return_scans - this_reading.carriage_return_scans;
            this_reading.stamped_lines = state.lines.stamped_lines - this_reading.stamped_lines;
            keep_reading_notes(state, this_reading, request.from_standard_input ? target.file_name : opened);
            keep_opened_name(state, opened);
            if (target.whole != nullptr) finish_html_data(*target.whole);  // no then rule reads into the next capture
            if (target.capture != nullptr) finish_html_data(*target.capture);
            return status_complete;
        }
        case capture_status::open_failed: return failed_on_capture("open", name);
        case capture_status::read_failed: break;
    }
    return failed_on_capture("read", name);
}

// With --by-file, the report of the capture just scanned, the `index`th.
void print_file_report(run_state& state, const command_line& line, std::string_view name, int index) {
    switch (line.format) {
        case report_format::table:
            say_report_heading(name);
            print_tables(state, line, state.list, true);
            output::say("\n");
            break;
        case report_format::csv:
            if (fight_view fights; fights_to_list(state, line, true, fights) != nullptr) {
                const std::string_view no_attack;
                print_fight_csv(fights, csv_lead{&name, has_attacks(state) ? &no_attack : nullptr},
                                exact_figures(state));
                print_csv_header(true, rules_of(state.actions));
            } else if (index == 0) {
                print_csv_header(true, rules_of(state.actions));
            }
            print_csv_report_rows(state, state.list, &name);
            break;
        case report_format::json: {
            attack_rows attacks;
            fight_view fights;
            print_json_session(name, report_rows(state, state.list), index == 0, rules_of(state.actions),
                               exact_figures(state), attacks_of(state, state.list, attacks),
                               fights_to_list(state, line, true, fights));
            break;
        }
        case report_format::html:
            if (index == 0) start_html_page(state, line);
            print_html_sections(state, line, state.list, name, state.html_capture.get(), true);
            break;
    }
}

// Whether a capture counted with rows of its own, named by the scan, met more names than a list
// holds: the events of its later names count in the totals only, though some of those names may
// be rows of the records it is added to.
bool rows_overflowed(const monster_list& own, const line_tally& own_lines) {
    return own.named_by_scan && own_lines.past_row_events > 0;
}

// Counts capture `index` again, from its start on one thread, into `into` and `into_lines`, as
// a reading of the captures in order does. Standard input cannot be read again: false.
bool count_again(run_state& state, const command_line& line, int index, monster_list& into, line_tally& into_lines) {
    const char* name = line.capture_files[index];
    if (is_standard_input(name)) return false;
    file_guard capture;
    if (platform::open_for_reading(name, capture.file) != platform::open_status::found) {
        capture.owned = false;
        return false;
    }
    scan_options options;
    options.strip_ansi = line.strip_ansi;
    options.jobs = 1;
    return scan_capture_file(capture.file, state.capture, state.actions, into, into_lines, options) ==
           scan_status::complete;
}

// Adds the records a capture was counted into (`own`) to `into`; a capture whose own rows ran
// out is counted again into `into` instead, where it can.
void add_capture(run_state& state, const command_line& line, int index, const monster_list& own,
                 const line_tally& own_lines, monster_list& into, line_tally& into_lines) {
    if (rows_overflowed(own, own_lines) && into.monster_count < max_rows) {
        monster_list& kept = state.recount_list;  // the records as they were, should the reading fail
        line_tally kept_lines = into_lines;
        copy_records(kept, into);
        if (count_again(state, line, index, into, into_lines)) return;
        copy_records(into, kept);
        into_lines = kept_lines;
    }
    add_tallies(into, into_lines, own, own_lines);
}

// After a capture was scanned into `list` and `lines`: with --by-file its report, and its
// tallies added to the whole run's.
void after_capture(run_state& state, const command_line& line, int index) {
    if (!line.by_file) return;
    const char* name = line.capture_files[index];
    print_file_report(state, line, shown_capture_name(name), index);
    add_capture(state, line, index, state.list, state.lines, state.whole_list, state.whole_lines);
}

// Before a capture is scanned into `list` and `lines`: with --by-file, they start from nothing.
void before_capture(run_state& state, const command_line& line) {
    if (state.fights != nullptr) state.capture_fights_from = state.fights->count;
    if (!line.by_file) return;
    if (line.format == report_format::html) start_html_data(*state.html_capture);
    reset_records(state.list);
    state.lines = line_tally{};
}

// What the side-by-side scan of small captures works with.
struct side_by_side_run {
    run_state& state;
    const command_line& line;
    text_search& second_look;
    int status = status_complete;
    progress_sink progress;  // shown the bytes of the captures taken back so far
    std::uint64_t bytes_taken = 0;
};

// Opens a capture for the side-by-side scan: a small one, or standard input. Anything else
// (large, or failing) is left to the one-by-one path, which scans it in chunks or says why.
capture_open open_side_by_side(void* context, int index, platform::file_handle& file) {
    auto& run = *static_cast<side_by_side_run*>(context);
    const char* name = run.line.capture_files[index];
    if (is_standard_input(name)) {
        // With rows named by the scan, standard input, which cannot be read again should its names
        // run past a list's rows, is read in order into the run's own rows instead.
        if (run.state.list.named_by_scan) return capture_open::large;
        if (!platform::standard_input_readable()) return capture_open::failed;
        file = platform::standard_input();
        keep_opened_name(run.state, name);
        return capture_open::opened;
    }
    if (std::strlen(name) >= run.state.capture_path.size()) return capture_open::failed;
    std::strcpy(run.state.capture_path.data(), name);
    if (platform::open_for_reading(name, file, run.state.capture_path.data()) != platform::open_status::found) {
        return capture_open::failed;
    }
    if (platform::file_size(file) >= parallel_minimum) {
        platform::close_file(file);
        return capture_open::large;
    }
    keep_opened_name(run.state, run.state.capture_path.data());
    return capture_open::opened;
}

void close_side_by_side(void* context, int index, platform::file_handle file) {
    const auto& run = *static_cast<side_by_side_run*>(context);
    if (!is_standard_input(run.line.capture_files[index])) platform::close_file(file);
}

bool take_side_by_side(void* context, int index, platform::file_handle file, scan_status status,
                       const monster_list& list, const line_tally& lines, const char* failure) {
    auto& run = *static_cast<side_by_side_run*>(context);
    if (status == scan_status::read_failed) {
        close_side_by_side(context, index, file);
        run.status = failed_on_capture("read", run.line.capture_files[index], failure);
        return false;
    }
    before_capture(run.state, run.line);
    add_capture(run.state, run.line, index, list, lines, run.state.list, run.state.lines);
    keep_reading_notes(run.state, lines, shown_capture_name(run.line.capture_files[index]));
    look_again(run.state, file, run.second_look, run.line.capture_files[index], run.line.strip_ansi);
    look_at_encoding(run.state, file, run.line.capture_files[index]);
    run.bytes_taken += platform::file_size(file);
    run.progress.report(run.bytes_taken, run.progress.context);
    close_side_by_side(context, index, file);
    after_capture(run.state, run.line, index);
    return true;
}

// While the next capture in order is scanned: the progress, as it stood.
void wait_side_by_side(void* context) {
    const auto& run = *static_cast<side_by_side_run*>(context);
    run.progress.report(run.bytes_taken, run.progress.context);
}

// Scans the captures from `index` on side by side on the cores, as far as they are small;
// returns the index of the first left to the one-by-one path.
int scan_small_captures(side_by_side_run& run, int index) {
    const command_line& line = run.line;
    // --explain and the HTML page take each line in order on one thread.
    if (line.explain || line.format == report_format::html || line.jobs == 1 || line.capture_count - index < 2 ||
        run.state.fights != nullptr) {  // fights are kept in the order of the captures' lines
        return index;
    }
    const capture_feed feed{open_side_by_side, take_side_by_side, close_side_by_side, wait_side_by_side, &run, index,
                            line.capture_count};
    scan_options options;
    options.strip_ansi = line.strip_ansi;
    const int workers = line.jobs > 0 ? line.jobs : platform::available_cores();
    // The total is not known before every capture was opened: the bytes read and the rate show.
    progress_state progress;
    run.progress = start_progress(progress, 0, progress_target::standard_error);
    const int next = scan_side_by_side(feed, workers, run.state.actions, run.state.list, options);
    end_progress(progress);
    run.progress = {};
    return next;
}

}  // namespace

const char* shown_capture_name(const char* name) { return is_standard_input(name) ? "(standard input)" : name; }

// "==> NAME <==", the line a report by file stands under.
void say_report_heading(std::string_view name) { say_report_heading("", name); }

void say_report_heading(std::string_view prefix, std::string_view name) {
    static std::array<char, 4 * path_size + 32> storage;
    message_builder heading(storage);
    heading.add("==> ").add(prefix).add_visible(name).add(" <==\n");
    output::say(heading.text());
}

int scan_captures(run_state& state, const command_line& line, text_search& second_look) {
    if (line.format == report_format::html) {
        if (!allocate_html_data(state, line.by_file)) {
            say_error([](message_builder& text) { text.add("out of memory for the HTML report"); });
            return status_aborted;
        }
        start_html_data(*state.html_whole);
    }
    // By file, each capture is counted from nothing into `list`, then added to the whole run's.
    copy_records(state.whole_list, state.list);
    state.whole_lines = state.lines;
    side_by_side_run run{state, line, second_look, status_complete, {}, 0};
    for (int index = 0; index < line.capture_count; ++index) {
        // Small captures go side by side on the cores, in order; the others one by one.
        index = scan_small_captures(run, index);
        if (run.status != status_complete) return run.status;
        if (index >= line.capture_count) break;
        before_capture(state, line);
        if (int status = scan_capture(state, line, line.capture_files[index], second_look); status != status_complete) {
            return status;
        }
        after_capture(state, line, index);
    }
    if (line.by_file) {
        copy_records(state.list, state.whole_list);
        state.lines = state.whole_lines;
    }
    return status_complete;
}

}  // namespace braxmore
