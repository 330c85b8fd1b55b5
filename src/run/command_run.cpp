/*
 * Carries out the command line's work without the dialogue: reads the rules, scans the captures
 * and writes the report, converts the setup, or prints the help, the version or a usage error.
 * run_report shows the main path: read_setup_files fills run_state from a pattern file or from the
 * weapon and monster files, scan_captures works with that state, and print_report writes the
 * result in the chosen format. run_state is what the steps share, so the setup must be read before
 * captures are scanned or texts converted. A setup step that fails says its own message and
 * returns a status other than status_complete, which the callers pass on without saying more.
 */
#include "run/command_run.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "analysis/rules/timestamps.hpp"
#include "analysis/vector/finder.hpp"
#include "report/export.hpp"
#include "report/html.hpp"
#include "report/report.hpp"
#include "run/attack_report.hpp"
#include "run/captures.hpp"
#include "run/fight_report.hpp"
#include "run/message.hpp"
#include "run/warnings.hpp"
#include "setup/monsters.hpp"
#include "setup/patternfile.hpp"
#include "setup/weapon.hpp"
#include "sys/output.hpp"
#include "sys/platform.hpp"

namespace braxmore {
namespace {

// "cannot <doing> <what> '<name>': <the system's reason>", and the aborted status.
int failed_on_file(std::string_view doing, std::string_view what, const char* name) {
    say_cannot(doing, what, name);
    return status_aborted;
}

// For failures that have no system reason to show. It returns the aborted status so that a caller
// can report and leave in one statement.
int failed(std::string_view what) {
    say_error([&](message_builder& text) { text.add(what); });
    return status_aborted;
}

// The path with `extension` added when its last part has no dot, as "sword" for SWORD.CFG.
bool with_extension(path_name& path, const char* given, std::string_view extension) {
    std::string_view text(given);
    // Walks back to just after the last folder separator, so a dot in a folder's name does not
    // count as an extension: "old.d/sword" has the last part "sword" and still gets one.
    std::size_t part = text.size();
    while (part > 0 && !platform::is_folder_separator(text[part - 1])) --part;
    if (text.substr(part).find('.') != std::string_view::npos) extension = {};
    // The >= keeps one byte for the closing zero. On false the path has not been touched.
    if (text.size() + extension.size() >= path.size()) return false;
    std::memcpy(path.data(), text.data(), text.size());
    // An extension cleared above has a null data pointer, which memcpy must not be given even for
    // a length of zero.
    if (!extension.empty()) std::memcpy(path.data() + text.size(), extension.data(), extension.size());
    path[text.size() + extension.size()] = 0;
    return true;
}

// Opens a setup file that must exist, its path becoming the name found on disk; a message and
// false when it cannot be opened.
bool open_setup_file(path_name& path, std::string_view what, file_guard& guard) {
    // The same buffer is the name to open and the place for the name found on disk, so later
    // messages and the report's sources show the latter.
    if (platform::open_for_reading(path.data(), guard.file, path.data()) == platform::open_status::found) return true;
    failed_on_file("open", what, path.data());
    // Nothing was opened, so the guard is told that it owns no file to give back.
    guard.owned = false;
    return false;
}

// "'NAME' is UTF-16; save it as UTF-8", and the aborted status.
int failed_as_utf16(const char* name) {
    say_error([&](message_builder& text) { text.add_quoted(name).add(" is UTF-16; save it as UTF-8"); });
    return status_aborted;
}

// The weapon file, when it is a pattern file by another name: the usage error that says so.
int refuse_pattern_file_as_weapon(run_state& state, const char* path) {
    // Has its own guard because this is a trial look: read_weapon opens the file again afterwards,
    // so the lines consumed here are not missing from the real read.
    file_guard file;
    // The null pointer leaves the name found on disk unasked for; the path is const here, and the
    // later open in read_weapon fills it in.
    if (platform::open_for_reading(path, file.file, nullptr) != platform::open_status::found) {
        file.owned = false;
        return status_complete;  // reading it says why
    }
    attach_source(state.setup_file, file.file);
    if (!looks_like_pattern_file(state.setup_file, state.pattern_line)) return status_complete;
    say_error([&](message_builder& text) {
        text.add_quoted(path).add(" looks like a pattern file; name it with .pat or give it as --patterns=FILE");
    });
    // A usage status, not the aborted one: the file could be read, but it was given in the wrong
    // place on the command line.
    return status_usage;
}

// Opens a setup file that must exist and makes it the source the setup reads from, refusing one
// in UTF-16; a message and false when it cannot be had.
bool open_setup_source(run_state& state, path_name& path, std::string_view what, file_guard& guard) {
    if (!open_setup_file(path, what, guard)) return false;
    // The source reads from the guard's file, so the guard belongs to the caller and must live
    // until the caller has finished reading. The UTF-16 test below looks at the source and
    // therefore has to follow this line.
    attach_source(state.setup_file, guard.file);
    if (!source_is_utf16(state.setup_file)) return true;
    failed_as_utf16(path.data());
    return false;
}

int read_weapon(run_state& state, const command_line& line) {
    // The completed name is stored in the state first, since the pattern file test, the open and
    // the messages below all use it. "sword" becomes "sword.CFG", while "sword.txt" stays as
    // given.
    if (!with_extension(state.weapon_path, line.weapon_file, ".CFG")) return failed("weapon file name too long");
    // Tested before the texts are read, so that a pattern file gets the hint about --patterns and
    // not whatever error its lines would cause as weapon texts.
    if (int status = refuse_pattern_file_as_weapon(state, state.weapon_path.data()); status != status_complete) {
        return status;
    }
    file_guard weapon;
    if (!open_setup_source(state, state.weapon_path, "weapon file", weapon)) return status_aborted;
    // The mark would otherwise be taken as the beginning of the first text. UTF-16 has been
    // refused by now.
    skip_byte_order_mark(state.setup_file);
    if (!read_weapon_texts(state.setup_file, state.buffer, state.actions)) {
        return failed_on_file("read", "weapon file", state.weapon_path.data());
    }
    return status_complete;
}

int read_monsters(run_state& state, const command_line& line) {
    if (!with_extension(state.monster_path, line.monster_file, ".DAT")) return failed("monster file name too long");
    file_guard monsters;
    if (!open_setup_source(state, state.monster_path, "monster file", monsters)) return status_aborted;
    skip_byte_order_mark(state.setup_file);
    // Two cases return from inside the switch. A failed read leaves it by break and reaches the
    // message with the system's reason below.
    switch (read_monster_list(state.setup_file, state.buffer, state.list)) {
        case list_status::read: return status_complete;
        case list_status::too_many: {
            say_error([&](message_builder& text) {
                text.add("monster file ").add_quoted(state.monster_path.data()).add(" has more than 50 names");
            });
            return status_aborted;
        }
        case list_status::read_failed: break;
    }
    return failed_on_file("read", "monster file", state.monster_path.data());
}

// The line a pattern file's fault is said in: "FILE:LINE: what is wrong".
void say_pattern_fault(const char* file, const pattern_file_status& status) {
    say_error([&](message_builder& text) {
        text.add_visible(file).add(":").add_number(static_cast<tally>(status.line)).add(": ");
        const std::string_view detail(status.detail.data(), status.detail_length);
        switch (status.error) {
            // These two add no text because read_patterns handles both before it calls this
            // function.
            case pattern_error::none:
            case pattern_error::read_failed: break;
            case pattern_error::not_a_rule:
                text.add(
                    "not a rule: a line is 'KIND: TEMPLATE', 'then KIND: TEMPLATE', 'monster: NAME', a # comment "
                    "or blank");
                break;
            case pattern_error::unknown_kind:
                text.add("unknown kind ")
                    .add_quoted(detail)
                    .add(" (miss, avoid, hit, crit, backstab, missed-backstab or a kind declared with 'kind:')");
                break;
            case pattern_error::unknown_placeholder:
                text.add("unknown placeholder ")
                    .add_quoted(detail)
                    .add(" ({monster}, {damage} or {*}; {{ and }} for a brace)");
                break;
            case pattern_error::unclosed_brace: text.add("a '{' without its '}' ({{ stands for one brace)"); break;
            case pattern_error::lone_closing_brace: text.add("a '}' without its '{' (}} stands for one brace)"); break;
            case pattern_error::two_monsters: text.add("{monster} stands twice in the template"); break;
            case pattern_error::two_damages: text.add("the template has {damage} twice"); break;
            case pattern_error::damage_not_taken:  // "a parry rule", "an avoid rule"
                // An empty detail is tested as 'x', which is no vowel, so the article is "a " and
                // detail[0] is not read from an empty view.
                text.add(std::string_view("aeiou").find(detail.empty() ? 'x' : detail[0]) != std::string_view::npos
                             ? "an "
                             : "a ")
                    .add(detail)
                    .add(" rule cannot take {damage}");
                break;
            case pattern_error::no_literal: text.add("the template has no literal text to look for"); break;
            case pattern_error::no_plain_rule:
                text.add("no rule without 'then' (a then rule only turns the event of the line before)");
                break;
            case pattern_error::monster_missing:
                text.add("the rule has no {monster}, and there are no 'monster:' lines to look for names in");
                break;
            case pattern_error::too_many_monsters: text.add("more than 50 'monster:' lines"); break;
            case pattern_error::name_too_long: text.add("the monster name is longer than 79 characters"); break;
            case pattern_error::too_many_rules: text.add("more than 64 rules"); break;
            case pattern_error::too_much_text: text.add("the rules hold more than 65536 bytes of text"); break;
            case pattern_error::line_too_long:
                // This limit comes from the constant itself. Others in this switch, such as 50
                // names or 64 rules, are written out in the text, so a change to such a limit has
                // to be made here too.
                text.add("the line is longer than ").add_number(rule_text_size).add(" bytes");
                break;
            case pattern_error::rules_after_rule: text.add("'rules:' must come before the first rule"); break;
            case pattern_error::rules_twice: text.add("'rules:' is given twice"); break;
            case pattern_error::unknown_rules: text.add("unknown rules ").add_quoted(detail).add(" (classic)"); break;
            case pattern_error::classic_monster:
                text.add("under 'rules: classic' the monster is the first listed name in the line: no {monster}");
                break;
            case pattern_error::classic_no_monster: text.add("'rules: classic' needs 'monster:' lines"); break;
            case pattern_error::not_a_kind_line: text.add("a kind line is 'kind: NAME as CLASS'"); break;
            case pattern_error::bad_kind_name:
                text.add("kind name ")
                    .add_quoted(detail)
                    .add(" must be ASCII letters, digits and '-', at most 32, and not a class or keyword");
                break;
            case pattern_error::kind_twice: text.add("kind ").add_quoted(detail).add(" is declared twice"); break;
            case pattern_error::unknown_class:
                text.add("unknown class ")
                    .add_quoted(detail)
                    .add(" (miss, avoid, hit, crit, backstab or missed-backstab)");
                break;
            case pattern_error::too_many_kinds: text.add("more than 16 kinds"); break;
            case pattern_error::bad_attack_name:
                text.add("attack name ").add_quoted(detail).add(" must be 1 to 39 bytes without a comma");
                break;
            case pattern_error::attack_twice: text.add("attack ").add_quoted(detail).add(" is named twice"); break;
            case pattern_error::too_many_attacks: text.add("more than 16 attacks"); break;
            case pattern_error::bad_then_lines: text.add("then-lines must be 1 to 20"); break;
            case pattern_error::then_lines_twice: text.add("then-lines is given twice"); break;
            case pattern_error::time_twice: text.add("'time:' is given twice"); break;
            case pattern_error::unknown_time_field: text.add("unknown time field ").add_quoted(detail); break;
            case pattern_error::partial_date: text.add("the time layout has a day or month but no year (%Y)"); break;
            case pattern_error::hour_without_half: text.add("the time layout has %I without %p"); break;
            case pattern_error::half_without_hour: text.add("the time layout has %p without %I"); break;
            case pattern_error::layout_too_long: text.add("the time layout is longer than 256 bytes"); break;
            case pattern_error::then_end: text.add("an end rule cannot be a then rule"); break;
        }
    });
}

// Reads the pattern file of the command line: its rules stand for the weapon's texts, its
// monster lines (if any) for the monster file.
int read_patterns(run_state& state, const command_line& line) {
    const std::string_view given(line.pattern_file);
    // No extension is added to a pattern file's name. The >= leaves room for the closing zero,
    // which string_view's copy does not write.
    if (given.size() >= state.weapon_path.size()) return failed("pattern file name too long");
    given.copy(state.weapon_path.data(), given.size());
    state.weapon_path[given.size()] = 0;
    // The pattern file's name takes the weapon file's place and the monster file has none, so
    // sources_of gives the report an empty name for it.
    state.monster_path[0] = 0;
    file_guard patterns;
    if (!open_setup_source(state, state.weapon_path, "pattern file", patterns)) return status_aborted;
    const pattern_file_status status =
        read_pattern_rules(state.setup_file, state.pattern_line, state.patterns, state.list);
    // A failed read is a fault of the file and not of a line in it, so it is told with the
    // system's reason and without a line number.
    if (status.error == pattern_error::read_failed) {
        return failed_on_file("read", "pattern file", state.weapon_path.data());
    }
    if (status.error != pattern_error::none) {
        say_pattern_fault(state.weapon_path.data(), status);
        return status_aborted;
    }
    // Fights are kept by the rules' scan: with --fights a file a weapon file's scan could count goes there.
    if (state.patterns.classic && classic_rules_are_texts(state.patterns) && !line.fights) {
        // The weapon file's texts and counting, with the file's lines kept for the messages.
        classic_texts(state.patterns, state.actions, state.classic_rule_lines);
        // This way sets classic_rules and not patterns. read_setup_files and long_damage_possible
        // look at patterns to decide whether the rules' own scan is in use.
        state.actions.classic_rules = &state.patterns;
        // The records are reset after the monster list is filled, the same last step that
        // read_rule_files takes for the weapon and monster files.
        reset_records(state.list);
        return status_complete;
    }
    // Clears the table before the pointer is set; the other order would wipe the pointer.
    state.actions = action_table{};
    // The table now points into the run_state that holds it. A copy of the state would still point
    // to the rules of the first one.
    state.actions.patterns = &state.patterns;
    // Called whether or not --fights was given; the flag is passed on, and a false result is
    // treated as memory running out.
    if (!allocate_fights(state, line.fights)) {
        say_error([](message_builder& text) { text.add("out of memory for the fights"); });
        return status_aborted;
    }
    return status_complete;
}

}  // namespace

namespace {

// Whether the damage numbers can be longer than the weapon file's three digits: a pattern file's,
// and a "rules: classic" file's with a {damage} rule. Then the columns fit what they show.
bool long_damage_possible(const run_state& state) {
    // Null means that the counting goes by weapon texts, whose damage has at most three digits.
    // Rules that are not classic count as possibly long without a look at them; classic ones do so
    // from the first rule with a {damage}.
    const pattern_set* rules = state.actions.patterns;
    if (rules == nullptr) return false;
    if (!rules->classic) return true;
    for (int index = 0; index < rules->rule_count; ++index) {
        if (rules->rules[static_cast<std::size_t>(index)].has_damage) return true;
    }
    return false;
}

}  // namespace

table_options table_options_of(const run_state& state, const command_line& line) {
    // The values are matched to the fields of table_options by position, so a field added or moved
    // there changes what these mean.
    return table_options{line.wide, exact_figures(state), true, long_damage_possible(state), rules_of(state.actions),
                         nullptr};
}

// The returned view points into room, so the caller must keep room for as long as it uses the
// text.
std::string_view made_at(std::int64_t seconds, std::array<char, 32>& room) {
    // Division in C++ rounds toward zero, so times before 1970 are shifted to round down. For -1
    // this gives -86400 / 86400 = -1 day, and of_day becomes -1 + 86400 = 86399, which is 23:59:59
    // of the day before. Without the shift the day would be 0 and of_day -1.
    const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const std::int64_t of_day = seconds - days * 86400;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civil_from_days(days, year, month, day);
    // With of_day 3725 the hour is 3725 / 3600 = 1, the minute 62 % 60 = 2 and the second 5,
    // written as 01:02:05. The Z is right because no time zone is applied anywhere on the way.
    const int length = std::snprintf(room.data(), room.size(), "%04lld-%02u-%02uT%02d:%02d:%02dZ",
                                     static_cast<long long>(year), month, day, static_cast<int>(of_day / 3600),
                                     static_cast<int>(of_day / 60 % 60), static_cast<int>(of_day % 60));
    // A negative length, snprintf's sign of failure, gives an empty text instead of a huge size.
    return std::string_view(room.data(), static_cast<std::size_t>(std::max(length, 0)));
}

std::int64_t report_time() {
    // SOURCE_DATE_EPOCH, when set to a whole number of seconds, makes the page reproducible.
    if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH"); fixed != nullptr && fixed[0] != 0) {
        // The empty value has to be ruled out above: from_chars would stop at once with its
        // pointer at end, and 0 would pass for a time.
        std::int64_t seconds = 0;
        const char* end = fixed + std::strlen(fixed);
        // The number must reach the end of the text. "1700000000x" stops at the x, so the clock is
        // used.
        if (std::from_chars(fixed, end, seconds).ptr == end) return seconds;
    }
    return static_cast<std::int64_t>(std::time(nullptr));
}

void start_html_page(const run_state& state, const command_line& line) {
    // header.made is a view into this array, so the header must be printed before the function
    // returns.
    std::array<char, 32> room;
    html_header header;
    header.actions = &state.actions;
    header.sources = sources_of(state, line);
    header.made = made_at(report_time(), room);
    header.title = line.compare ? "braxmore: side A against side B" : "braxmore report";
    print_html_start(header);
}

// With by_file the captures have reports of their own ahead of this one, so the page start and the
// CSV header are skipped here and the part for all captures is added under its own label. Without
// it this function writes the complete output.
void print_report(run_state& state, const command_line& line) {
    // A named constant because its address is passed on: a pointer to an empty label is a
    // different answer from a null pointer, which stands for no label at all.
    constexpr std::string_view whole_run = "";
    const bool exact = exact_figures(state);
    switch (line.format) {
        case report_format::html:
            if (!line.by_file) start_html_page(state, line);
            print_html_sections(state, line, state.list, line.by_file ? "all captures" : "", state.html_whole.get(),
                                false);
            print_html_end();
            break;
        case report_format::table:
            if (line.by_file) say_report_heading("all captures");
            print_tables(state, line, state.list, false);
            break;
        case report_format::csv:
            if (!line.by_file) {
                // Lent to fights_to_list as room for its result, so it must stay alive while
                // listed is used. A null result means that no fights are listed, and the output
                // begins with the header of the monster rows.
                fight_view fights;
                const fight_view* listed = fights_to_list(state, line, false, fights);
                if (listed != nullptr)
                    print_fight_csv(*listed, csv_lead{nullptr, has_attacks(state) ? &whole_run : nullptr}, exact);
                print_csv_header(false, rules_of(state.actions));
            }
            print_csv_report_rows(state, state.list, line.by_file ? &whole_run : nullptr);
            break;
        case report_format::json: {
            // attacks and fights are storage that the options may refer to, so they are declared
            // ahead of options and live until print_json is done.
            attack_rows attacks;
            fight_view fights;
            json_options options{false, line.by_file, exact, attacks_of(state, state.list, attacks),
                                 fights_to_list(state, line, false, fights)};
            print_json(report_rows(state, state.list), state.actions, sources_of(state, line), options);
            break;
        }
    }
}

namespace {

int read_rule_files(run_state& state, const command_line& line) {
    // Comes before either way of reading, since both go on to fill the same list.
    start_totals(state.list, state.lines);
    // A pattern file replaces both other files; neither is opened, even if it is named.
    if (line.pattern_file != nullptr) return read_patterns(state, line);
    if (int status = read_weapon(state, line); status != status_complete) return status;
    if (int status = read_monsters(state, line); status != status_complete) return status;
    reset_records(state.list);
    return status_complete;
}

}  // namespace

int read_setup_files(run_state& state, const command_line& line) {
    const int status = read_rule_files(state, line);
    const pattern_set* rules = state.actions.patterns;
    // rules is also null for a classic pattern file that is counted by its texts, so the warning
    // covers that case as well as the weapon file. Both warnings wait for a successful setup, so
    // they do not follow an error message, and they leave the status unchanged.
    if (status == status_complete && line.gap_given && (rules == nullptr || rules->time_line == 0)) {
        say_warning([](message_builder& text) { text.add("--gap has no effect without a 'time:' line"); });
    }
    if (status == status_complete && line.fights && rules == nullptr) {  // the weapon file's scan keeps no fights
        say_warning([](message_builder& text) { text.add("--fights has no effect without a pattern file"); });
    }
    return status;
}

report_sources sources_of(const run_state& state, const command_line& line) {
    // Hands out pointers into the state and the command line without copying the names, so both
    // must outlive the result. The order is that of the fields in report_sources.
    return {state.weapon_path.data(), state.monster_path.data(),    line.capture_files,
            line.capture_count,       state.opened_captures.data(), state.opened_capture_count};
}

int run_report(run_state& state, const command_line& line) {
    if (int status = read_setup_files(state, line); status != status_complete) return status;
    // Passed to the scan and then to say_warnings, so it is declared here, where it lives through
    // both.
    text_search second_look;
    if (int status = scan_captures(state, line, second_look); status != status_complete) return status;
    // The warnings come before the report, whose printing is the last step.
    say_warnings(state, second_look);
    print_report(state, line);
    return status_complete;
}

namespace {

// A weapon text or a monster name as a pattern file writes it: braces doubled, and the blanks it
// begins with as "{ }" (the file drops blanks after the colon); anything else as it stands.
void say_pattern_text(std::string_view text) {
    std::size_t at = 0;
    for (; at < text.size() && (text[at] == ' ' || text[at] == '\t'); ++at) {
        // The array has no closing zero, so its size is exactly the three characters to write. A
        // tab stays a tab between its braces.
        const char blank[] = {'{', text[at], '}'};
        output::say(std::string_view(blank, sizeof blank));
    }
    while (at < text.size()) {
        // For "a{b" the brace is found at 1: "a" is written, then "{{", and the search goes on at
        // 2, where "b" is the rest. When no brace is left, the length passed to substr is larger
        // than the rest and is cut to it.
        const std::size_t brace = text.find_first_of("{}", at);
        output::say(text.substr(at, brace - at));
        if (brace == std::string_view::npos) break;
        output::say(text[brace] == '{' ? "{{" : "}}");
        at = brace + 1;
    }
}

void say_converted(const run_state& state) {
    std::array<char, 3 * path_size> storage;
    message_builder comment(storage);
    comment.add("# What the weapon file ")
        .add_quoted(state.weapon_path.data())
        .add(" and the monster file ")
        .add_quoted(state.monster_path.data())
        .add(" say, as braxmore reads them");
    output::say(comment.text());
    // The leading line end closes the comment line above, which is written without one.
    output::say("\r\nrules: classic\r\n");
    // The index is the kind's number, so the order must match that of present and action_text. Too
    // many names would not compile, but a missing one would leave an empty name.
    constexpr std::array<std::string_view, action_kinds> kinds = {"miss", "hit", "crit", "backstab", "missed-backstab"};
    for (int kind = 0; kind < action_kinds; ++kind) {
        if (!state.actions.present[static_cast<std::size_t>(kind)]) continue;
        output::say(kinds[static_cast<std::size_t>(kind)]);
        output::say(":");
        const std::string_view text = action_text(state.actions, kind);
        // The blank after the colon is dropped when the file is read back. A text that is present
        // but empty still gets its line, without the blank.
        if (!text.empty()) output::say(" ");
        say_pattern_text(text);
        output::say("\r\n");
    }
    for (int index = 0; index < state.list.monster_count; ++index) {
        const std::string_view name = name_of(state.list.monsters[static_cast<std::size_t>(index)]);
        // A monster with an empty name keeps its line, so the list has the same length and order
        // when it is read back.
        output::say(name.empty() ? "monster:" : "monster: ");
        say_pattern_text(name);
        output::say("\r\n");
    }
}

}  // namespace

int run_convert(run_state& state, const command_line& line) {
    // Goes through the same reading as a report, so a setup that a report would refuse is not
    // converted either. No capture is opened.
    if (int status = read_setup_files(state, line); status != status_complete) return status;
    say_converted(state);
    return status_complete;
}

int show_help() {
    output::say(help_text);
    return status_complete;
}

int show_version() {
    // The version is joined to its neighbours by the compiler, so BRAXMORE_VERSION must be a
    // string literal.
    output::say("braxmore " BRAXMORE_VERSION "\nvector search: ");
    output::say(chosen_kernels().name);
    output::say("\n");
    return status_complete;
}

int usage_failed(run_state& state, const command_line& line) {
    // If the name given as the weapon file leads to a pattern file, that explains more than the
    // parser's message and is said in its place. A name that is too long, a file that cannot be
    // opened and an ordinary weapon file all fall through to the parser's message, so one error is
    // said, not two.
    if (line.weapon_file != nullptr && with_extension(state.weapon_path, line.weapon_file, ".CFG") &&
        refuse_pattern_file_as_weapon(state, state.weapon_path.data()) != status_complete) {
        return status_usage;
    }
    say_error([&](message_builder& text) {
        text.add(line.error.data());
        if (line.with_help_hint) text.add("; try 'braxmore --help'");
    });
    return status_usage;
}

}  // namespace braxmore
